#include "app/main_window.h"

#include <algorithm>
#include <utility>

#include "app/local_time.h"
#include "common/control_properties.h"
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

// What a time field must show whole: two digits and the caret behind them, which an
// edit control scrolls into view (the first digit out of it) when it does not fit.
constexpr char FirstDigit = '0';
constexpr char LastDigit = '9';
constexpr int TwoDigitsLength = 2;
constexpr int CaretWidth = 1;  // at 96 DPI
// EM_GETMARGINS answers the left margin in the low word and the right one in the high word.
constexpr unsigned MarginBits = 16;
constexpr std::uintptr_t MarginMask = 0xFFFF;
// Inside a sunken client edge an edit keeps its text one pixel further in on each side,
// and clips it there.
constexpr int ClientEdgeTextInset = 1;

// The spinner that follows a time field in the description, or null for any other control.
const ControlDescription* spinnerAfter(const ControlDescription& field) {
    const std::size_t next = index(field.name) + 1;
    if (field.kind != ControlKind::EditBox || next >= ControlDescriptions.size()) {
        return nullptr;
    }
    const ControlDescription& spinner = ControlDescriptions.items[next];
    return spinner.kind == ControlKind::Spinner && spinner.parent == field.parent ? &spinner : nullptr;
}

// The controls after the hour field in its row: the spinners, unit labels and the other
// two time fields.
bool followsInTimeRow(Control control) {
    return index(control) > index(Control::编辑框_时) && index(control) <= index(Control::标签4);
}

// The widest two-digit text of the font, "00" to "99".
int widestTwoDigits(Platform& platform, FontHandle font) {
    int widest = 0;
    for (char tens = FirstDigit; tens <= LastDigit; ++tens) {
        for (char ones = FirstDigit; ones <= LastDigit; ++ones) {
            const char digits[] = {tens, ones};
            widest = std::max(widest, platform.getTextExtentPoint32(font, digits, TwoDigitsLength).cx);
        }
    }
    return widest;
}

// What placing the controls at one DPI needs.
struct Layout {
    int dpi;
    FontHandle font;
    int minimumEditHeight;  // one line of the font and the sunken edge above and below
    int clientWidth;        // of the main window at its outer width for the DPI
    // What a time field shows of two digits, less its own margins: the digits, the caret,
    // and the sunken edge and text inset on both sides.
    int twoDigitsWidth;
};

Layout layoutFor(Platform& platform, int dpi, FontHandle font) {
    const Rect frame = platform.adjustWindowRectExForDpi(Rect{}, MainWindowStyle, false, 0, dpi);
    return Layout{dpi, font, platform.fontLineHeight(font) + 2 * platform.getSystemMetricsForDpi(win::SmCyEdge, dpi),
                  scaled(MainWindowWidth, dpi) - (frame.right - frame.left),
                  widestTwoDigits(platform, font) + scaled(CaretWidth, dpi) +
                      2 * (platform.getSystemMetricsForDpi(win::SmCxEdge, dpi) + ClientEdgeTextInset)};
}

// The time fields' row as it is laid out, field by field: a field that needs more room
// than lies before its spinner moves the rest of the row right by what it needs, as far
// as the row still ends clear of the task button.
struct TimeRow {
    int shift = 0;  // how far right the controls from here on go
    int spare = 0;  // how much further the row's end may go
};

TimeRow timeRowFor(const Layout& layout) {
    const ControlDescription& last = ControlDescriptions[Control::标签4];
    const ControlDescription& button = ControlDescriptions[Control::按钮1];
    return TimeRow{0, std::max(0, scaled(button.left, layout.dpi) - scaled(last.left, layout.dpi) -
                                      scaled(last.width, layout.dpi))};
}

// The stock default GUI font is made for the system DPI: at another DPI the program
// makes one like it, its height scaled from the one DPI to the other. None: the stock
// font serves.
OwnedFont fontForDpi(Platform& platform, int dpi) {
    OwnedFont made(platform);
    const int systemDpi = platform.getDpiForSystem();
    if (dpi != systemDpi && systemDpi > 0) {
        const FontHandle stock = platform.defaultGuiFont();
        made.reset(platform.createFontWithHeight(stock, mulDiv(platform.fontHeight(stock), dpi, systemDpi)));
    }
    return made;
}

FontHandle fontOf(Platform& platform, const OwnedFont& made) {
    return made.held() ? made.get() : platform.defaultGuiFont();
}

// The clock line's label grows to the right as far as its widest line needs in its
// font, but never past the client area's right edge.
int clockLabelWidth(Platform& platform, const Layout& layout, int left, int width) {
    const int year = platform.getLocalTime().year;
    int needed = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const Text line = longestLocalTimeLine(year, digit);
        const Size extent =
            platform.getTextExtentPoint32(layout.font, line.get(), static_cast<int>(textLength(line.get())));
        needed = std::max(needed, extent.cx);
    }
    return needed <= width ? width : std::max(width, std::min(needed, layout.clientWidth - left));
}

struct Placement {
    int left;
    int top;
    int width;
    int height;
};

// A control's place and size at the layout's DPI, with the rules that need only the font:
// a one-line edit at least a line of text tall, the clock line as wide as it needs, the
// time fields' row moved as far as the fields before have pushed it.
Placement placementOf(Platform& platform, const ControlDescription& description, const Layout& layout,
                      const TimeRow& row) {
    Placement place{scaled(description.left, layout.dpi), scaled(description.top, layout.dpi),
                    scaled(description.width, layout.dpi), scaled(description.height, layout.dpi)};
    if (followsInTimeRow(description.name)) {
        place.left += row.shift;
    }
    if (description.kind == ControlKind::EditBox && place.height < layout.minimumEditHeight) {
        place.height = layout.minimumEditHeight;
    }
    if (description.name == Control::标签1) {
        place.width = clockLabelWidth(platform, layout, place.left, place.width);
    }
    return place;
}

// A time field too narrow for two digits and the caret (Layout::twoDigitsWidth with its
// own margins, known once it has its font) is widened to the right as far as they need:
// up to its spinner, and past it by pushing the rest of the row. Any other control keeps
// its width.
int widthForTwoDigits(Platform& platform, Hwnd field, const ControlDescription& description, const Placement& place,
                      const Layout& layout, TimeRow& row) {
    const ControlDescription* spinner = spinnerAfter(description);
    if (spinner == nullptr) {
        return place.width;
    }
    const auto margins = static_cast<std::uintptr_t>(platform.sendMessage(field, win::EmGetMargins, 0, 0));
    const int needed =
        layout.twoDigitsWidth + static_cast<int>((margins & MarginMask) + ((margins >> MarginBits) & MarginMask));
    // The spinner moves with the field: the room between them is the description's.
    const int room = scaled(spinner->left, layout.dpi) - scaled(description.left, layout.dpi);
    if (needed <= place.width || needed <= room) {
        return std::max(needed, place.width);
    }
    const int pushed = std::min(needed - room, row.spare);
    row.shift += pushed;
    row.spare -= pushed;
    return room + pushed;
}

bool hasTextColour(ControlKind kind) {
    return kind == ControlKind::Label || kind == ControlKind::GroupBox || kind == ControlKind::RadioButton;
}

// The outer size of the window at `dpi`, centred on the primary screen.
Placement centredWindow(Platform& platform, int dpi) {
    const int width = scaled(MainWindowWidth, dpi);
    const int height = scaled(MainWindowHeight, dpi);
    return Placement{(platform.getSystemMetrics(win::SmCxScreen) - width) / 2,
                     (platform.getSystemMetrics(win::SmCyScreen) - height) / 2, width, height};
}

}  // namespace

bool createMainWindow(Platform& platform, MainWindow& main, WindowEvents& events, MenuHandle menuBar) {
    const int layoutDpi = platform.getDpiForPrimaryMonitor();
    Placement place = centredWindow(platform, layoutDpi);
    main.window =
        platform.createWindowEx(0, windowclass::Main, MainWindowTitle, MainWindowStyle, place.left, place.top,
                                place.width, place.height, Hwnd::none, static_cast<std::uintptr_t>(menuBar), &events);
    if (main.window == Hwnd::none) {
        return false;
    }
    const int windowDpi = platform.getDpiForWindow(main.window);
    main.dpi = windowDpi > 0 ? windowDpi : layoutDpi;
    const Rect outer = platform.getWindowRect(main.window);
    if (main.dpi != layoutDpi) {
        place = centredWindow(platform, main.dpi);
        platform.moveWindow(main.window, place.left, place.top, place.width, place.height);
    } else if (outer.right - outer.left != place.width || outer.bottom - outer.top != place.height) {
        platform.moveWindow(main.window, outer.left, outer.top, place.width, place.height);
    }
    main.icon.reset(iconFromIcoBytes(platform, trayIconImage));
    const auto icon = static_cast<std::intptr_t>(main.icon.get());
    platform.sendMessage(main.window, win::WmSetIcon, win::IconBig, icon);
    platform.sendMessage(main.window, win::WmSetIcon, win::IconSmall, icon);
    main.font = fontForDpi(platform, main.dpi);
    platform.sendMessage(main.window, win::WmSetFont, static_cast<std::uintptr_t>(fontOf(platform, main.font)), 0);
    return true;
}

namespace {

void createControl(Platform& platform, MainWindow& main, const ControlDescription& description, const Layout& layout,
                   TimeRow& row) {
    const ControlClass kind = classOf(description.kind);
    const Hwnd parent = description.parent ? main[*description.parent] : main.window;
    const Placement place = placementOf(platform, description, layout, row);
    const Hwnd control =
        platform.createWindowEx(kind.exStyle, kind.className, description.text, kind.style, place.left, place.top,
                                place.width, place.height, parent, controlId(description.name), nullptr);
    main.controls[description.name] = control;
    platform.sendMessage(control, win::WmSetFont, static_cast<std::uintptr_t>(layout.font), 0);
    if (hasTextColour(description.kind)) {
        platform.setTextColour(control, description.colour);
    }
    switch (description.kind) {
    case ControlKind::EditBox: {
        platform.sendMessage(control, win::EmLimitText, 0, 0);
        const int width = widthForTwoDigits(platform, control, description, place, layout, row);
        if (width != place.width) {
            platform.moveWindow(control, place.left, place.top, width, place.height);
        }
        break;
    }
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
    const Layout layout = layoutFor(platform, main.dpi, fontOf(platform, main.font));
    TimeRow row = timeRowFor(layout);
    for (const ControlDescription& description : ControlDescriptions) {
        createControl(platform, main, description, layout, row);
    }
}

PickerSizes pickerSizes(Platform& platform, const MainWindow& main) {
    const ControlDescription& picture = ControlDescriptions[Control::图片框1];
    return PickerSizes{scaled(picture.width, main.dpi), platform.getSystemMetricsForDpi(win::SmCxCursor, main.dpi)};
}

void layOutAgain(Platform& platform, MainWindow& main, int dpi) {
    main.dpi = dpi;
    OwnedFont made = fontForDpi(platform, dpi);
    const FontHandle font = fontOf(platform, made);
    platform.sendMessage(main.window, win::WmSetFont, static_cast<std::uintptr_t>(font), 0);
    const Layout layout = layoutFor(platform, dpi, font);
    TimeRow row = timeRowFor(layout);
    for (const ControlDescription& description : ControlDescriptions) {
        const Hwnd control = main[description.name];
        platform.sendMessage(control, win::WmSetFont, static_cast<std::uintptr_t>(font), 1);
        const Placement place = placementOf(platform, description, layout, row);
        const int width = widthForTwoDigits(platform, control, description, place, layout, row);
        platform.moveWindow(control, place.left, place.top, width, place.height);
    }
    // No control uses the old font any more.
    main.font = std::move(made);
}

void showControls(Platform& platform, const MainWindow& main) {
    for (const ControlDescription& description : ControlDescriptions) {
        if (description.kind != ControlKind::Timer) {
            platform.showWindow(main[description.name], win::SwShowNa);
        }
    }
}

void setWindowVisible(Platform& platform, Hwnd window, bool visible) { writeVisible(platform, window, visible); }
