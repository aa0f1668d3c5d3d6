#include "app/main_window.h"

#include <algorithm>

#include "common/icon_file.h"
#include "common/images.h"

std::optional<Control> MainWindow::find(Hwnd control) const {
    if (control == Hwnd::none) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls.items[i] == control) {
            return static_cast<Control>(i);
        }
    }
    return std::nullopt;
}

TaskControls taskControlsOf(const MainWindow& main) {
    const auto edit = [&](Control field) { return EditControl{main[field], controlId(field)}; };
    return TaskControls{
        {edit(Control::编辑框_时), edit(Control::编辑框_分), edit(Control::编辑框_秒)},
        {main[Control::单选框1], main[Control::单选框2], main[Control::单选框3], main[Control::单选框4]},
        main[Control::按钮1],
        main[Control::任务时钟],
    };
}

HideControls hideControlsOf(const MainWindow& main) {
    return HideControls{main[Control::图片框1], main[Control::编辑框_标题], controlId(Control::编辑框_标题),
                        main[Control::按钮_隐藏]};
}

namespace {

struct ControlClass {
    const char* className;
    std::uint32_t style;
    std::uint32_t exStyle;
};

ControlClass classOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::GroupBox:
        // The controls inside take part in Tab navigation.
        return {windowclass::Button, win::WsChild | win::BsGroupBox | win::BsLeft, win::WsExControlParent};
    case ControlKind::Label: return {windowclass::Label, win::WsChild, 0};
    case ControlKind::EditBox:
        return {windowclass::Edit, win::WsChild | win::WsTabStop | win::EsAutoHScroll, win::WsExClientEdge};
    case ControlKind::PictureBox: return {windowclass::Picture, win::WsChild, 0};
    case ControlKind::PushButton:
        return {windowclass::Button,
                win::WsChild | win::WsTabStop | win::BsPushButton | win::BsCenter | win::BsVCenter | win::BsMultiLine,
                0};
    case ControlKind::Spinner: return {windowclass::UpDown, win::WsChild, 0};
    case ControlKind::RadioButton:
        return {
            windowclass::Button,
            win::WsChild | win::WsTabStop | win::BsAutoRadioButton | win::BsLeft | win::BsVCenter | win::BsMultiLine,
            0};
    case ControlKind::Timer: return {windowclass::Timer, win::WsChild, 0};
    }
    return {windowclass::Label, win::WsChild, 0};
}

// What a time field must show whole: two digits.
constexpr const char* TwoDigits = "00";
constexpr int TwoDigitsLength = 2;
// EM_GETMARGINS answers the left margin in the low word and the right one in the high word.
constexpr unsigned MarginBits = 16;
constexpr std::uintptr_t MarginMask = 0xFFFF;
// Inside a sunken client edge an edit keeps its text one pixel further in on each side,
// and clips it there.
constexpr int ClientEdgeTextInset = 1;

// The spinner that follows a time field in the description, or null for any other control.
const ControlDescription* spinnerAfter(const ControlDescription& field) {
    const std::size_t next = index(field.name) + 1;
    if (field.kind != ControlKind::EditBox || next >= Controls.size()) {
        return nullptr;
    }
    const ControlDescription& spinner = Controls.items[next];
    return spinner.kind == ControlKind::Spinner && spinner.parent == field.parent ? &spinner : nullptr;
}

// A time field too narrow for two digits of its font, with its own margins and its
// sunken edge and text inset on both sides, is widened to the right as far as they
// need, but never into its spinner. The margins are the edit's own, known once it has
// its font.
void fitTwoDigits(Platform& platform, Hwnd field, const ControlDescription& description, int height, FontHandle font) {
    const ControlDescription* spinner = spinnerAfter(description);
    if (spinner == nullptr) {
        return;
    }
    const auto margins = static_cast<std::uintptr_t>(platform.sendMessage(field, win::EmGetMargins, 0, 0));
    const int marginsWidth = static_cast<int>((margins & MarginMask) + ((margins >> MarginBits) & MarginMask));
    const int needed = platform.getTextExtentPoint32(font, TwoDigits, TwoDigitsLength).cx + marginsWidth +
                       2 * (platform.getSystemMetrics(win::SmCxEdge) + ClientEdgeTextInset);
    if (needed <= description.width) {
        return;
    }
    const int width = std::min(needed, spinner->left - description.left);
    platform.moveWindow(field, description.left, description.top, width, height);
}

bool hasTextColour(ControlKind kind) {
    return kind == ControlKind::Label || kind == ControlKind::GroupBox || kind == ControlKind::RadioButton;
}

}  // namespace

bool createMainWindow(Platform& platform, MainWindow& main, WindowEvents& events, MenuHandle menuBar) {
    const int left = (platform.getSystemMetrics(win::SmCxScreen) - MainWindowWidth) / 2;
    const int top = (platform.getSystemMetrics(win::SmCyScreen) - MainWindowHeight) / 2;
    main.window =
        platform.createWindowEx(0, windowclass::Main, MainWindowTitle, MainWindowStyle, left, top, MainWindowWidth,
                                MainWindowHeight, Hwnd::none, static_cast<std::uintptr_t>(menuBar), &events);
    if (main.window == Hwnd::none) {
        return false;
    }
    const Rect outer = platform.getWindowRect(main.window);
    if (outer.right - outer.left != MainWindowWidth || outer.bottom - outer.top != MainWindowHeight) {
        platform.moveWindow(main.window, outer.left, outer.top, MainWindowWidth, MainWindowHeight);
    }
    main.icon.reset(iconFromIcoBytes(platform, trayIconImage));
    const auto icon = static_cast<std::intptr_t>(main.icon.get());
    platform.sendMessage(main.window, win::WmSetIcon, win::IconBig, icon);
    platform.sendMessage(main.window, win::WmSetIcon, win::IconSmall, icon);
    platform.sendMessage(main.window, win::WmSetFont, static_cast<std::uintptr_t>(platform.defaultGuiFont()), 0);
    return true;
}

namespace {

void createControl(Platform& platform, MainWindow& main, const ControlDescription& description, FontHandle font,
                   int minimumEditHeight) {
    const ControlClass kind = classOf(description.kind);
    const Hwnd parent = description.parent ? main[*description.parent] : main.window;
    int height = description.height;
    if (description.kind == ControlKind::EditBox && height < minimumEditHeight) {
        height = minimumEditHeight;
    }
    const Hwnd control = platform.createWindowEx(kind.exStyle, kind.className, description.text, kind.style,
                                                 description.left, description.top, description.width, height, parent,
                                                 controlId(description.name), nullptr);
    main.controls[description.name] = control;
    platform.sendMessage(control, win::WmSetFont, static_cast<std::uintptr_t>(font), 0);
    if (hasTextColour(description.kind)) {
        platform.setTextColour(control, description.colour);
    }
    switch (description.kind) {
    case ControlKind::EditBox:
        platform.sendMessage(control, win::EmLimitText, 0, 0);
        fitTwoDigits(platform, control, description, height, font);
        break;
    case ControlKind::RadioButton:
        if (description.checked) {
            platform.sendMessage(control, win::BmSetCheck, static_cast<std::uintptr_t>(win::BstChecked), 0);
        }
        break;
    default: break;
    }
}

}  // namespace

void createControls(Platform& platform, MainWindow& main) {
    const FontHandle font = platform.defaultGuiFont();
    const int minimumEditHeight = platform.fontLineHeight(font) + 2 * platform.getSystemMetrics(win::SmCyEdge);
    for (const ControlDescription& description : Controls) {
        createControl(platform, main, description, font, minimumEditHeight);
    }
}

void showControls(Platform& platform, const MainWindow& main) {
    for (const ControlDescription& description : Controls) {
        if (description.kind != ControlKind::Timer) {
            platform.showWindow(main[description.name], win::SwShowNa);
        }
    }
}
