#pragma once
// The window description: the main window and its 23 controls, as data, and their building.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/owned.h"
#include "hide/hide_show.h"
#include "platform/platform.h"
#include "power/scheduled_task.h"

// The controls, by the names the handlers address them with.
enum class Control : std::uint8_t {
    标签1,
    分组框2,
    分组框1,
    时钟1,
    标签5,
    图片框1,
    编辑框_标题,
    按钮_隐藏,
    编辑框_时,
    调节器1,
    标签2,
    编辑框_分,
    调节器2,
    标签3,
    编辑框_秒,
    调节器3,
    标签4,
    按钮1,
    单选框1,
    单选框2,
    单选框3,
    单选框4,
    任务时钟,
};
inline constexpr std::size_t ControlCount = 23;

constexpr std::size_t index(Control control) { return static_cast<std::size_t>(control); }

// One element per control, indexed by the control.
template <typename T>
struct ControlArray {
    std::array<T, ControlCount> items;

    constexpr T& operator[](Control control) { return items[index(control)]; }
    constexpr const T& operator[](Control control) const { return items[index(control)]; }
    constexpr std::size_t size() const { return items.size(); }
    constexpr auto begin() { return items.begin(); }
    constexpr auto end() { return items.end(); }
    constexpr auto begin() const { return items.begin(); }
    constexpr auto end() const { return items.end(); }
};

// Control identifiers start above IDOK and IDCANCEL, which dialog keys send.
inline constexpr std::uintptr_t FirstControlId = 100;
constexpr std::uintptr_t controlId(Control control) { return FirstControlId + index(control); }
// The control with this identifier, or none.
constexpr std::optional<Control> controlWithId(std::uintptr_t id) {
    if (id < FirstControlId || id >= FirstControlId + ControlCount) {
        return std::nullopt;
    }
    return static_cast<Control>(id - FirstControlId);
}

enum class ControlKind : std::uint8_t { GroupBox, Label, EditBox, PictureBox, PushButton, Spinner, RadioButton, Timer };

inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Magenta{255, 0, 255};
inline constexpr Rgb Cyan{0, 255, 255};
inline constexpr Rgb Green{0, 255, 0};

// One control of the description. What most controls share is the default; a row
// states the rest.
struct ControlDescription {
    Control name;
    ControlKind kind;
    std::optional<Control> parent;  // the group box holding it; none: the main window
    // Pixels; 16 bits hold every place and size of a 320 x 210 window and keep the table small.
    std::int16_t left;
    std::int16_t top;
    std::int16_t width;
    std::int16_t height;
    const char* text = nullptr;  // caption or contents; null for none
    Rgb colour = Black;          // text colour of labels, group boxes and radio buttons
    bool checked = false;        // radio buttons
    int period = 0;              // timers, in milliseconds; 0: stopped

    constexpr ControlDescription coloured(Rgb textColour) const {
        ControlDescription row = *this;
        row.colour = textColour;
        return row;
    }
    constexpr ControlDescription checkedAtStart() const {
        ControlDescription row = *this;
        row.checked = true;
        return row;
    }
    constexpr ControlDescription ticking(int periodMs) const {
        ControlDescription row = *this;
        row.period = periodMs;
        return row;
    }
};

constexpr ControlDescription control(Control name, ControlKind kind, std::optional<Control> parent, int left, int top,
                                     int width, int height, const char* text = nullptr) {
    return ControlDescription{name,
                              kind,
                              parent,
                              static_cast<std::int16_t>(left),
                              static_cast<std::int16_t>(top),
                              static_cast<std::int16_t>(width),
                              static_cast<std::int16_t>(height),
                              text};
}

inline constexpr std::optional<Control> OnMainWindow = std::nullopt;
inline constexpr std::optional<Control> InHideGroup = Control::分组框2;
inline constexpr std::optional<Control> InTaskGroup = Control::分组框1;
inline constexpr int ClockPeriodMs = 1000;

// In creation order, group boxes before the controls they hold.
inline constexpr ControlArray<ControlDescription> ControlDescriptions{{{
    control(Control::标签1, ControlKind::Label, OnMainWindow, 49, 4, 215, 20).coloured(Red),
    control(Control::分组框2, ControlKind::GroupBox, OnMainWindow, 5, 24, 304, 80, "隐藏窗口"),
    control(Control::分组框1, ControlKind::GroupBox, OnMainWindow, 5, 109, 304, 67, " 任务计划 ").coloured(Red),
    control(Control::时钟1, ControlKind::Timer, OnMainWindow, 168, 97, 26, 26).ticking(ClockPeriodMs),
    control(Control::标签5, ControlKind::Label, InHideGroup, 8, 16, 272, 24,
            "拖动图标到想要隐藏的窗口或者直接输入窗口标题"),
    control(Control::图片框1, ControlKind::PictureBox, InHideGroup, 8, 40, 32, 32),
    control(Control::编辑框_标题, ControlKind::EditBox, InHideGroup, 48, 40, 155, 32),
    control(Control::按钮_隐藏, ControlKind::PushButton, InHideGroup, 208, 40, 83, 32, HideCaption),
    control(Control::编辑框_时, ControlKind::EditBox, InTaskGroup, 8, 17, 16, 16, "22"),
    control(Control::调节器1, ControlKind::Spinner, InTaskGroup, 30, 16, 20, 16),
    control(Control::标签2, ControlKind::Label, InTaskGroup, 53, 17, 16, 16, "时"),
    control(Control::编辑框_分, ControlKind::EditBox, InTaskGroup, 72, 17, 16, 16, "30"),
    control(Control::调节器2, ControlKind::Spinner, InTaskGroup, 94, 16, 20, 16),
    control(Control::标签3, ControlKind::Label, InTaskGroup, 116, 17, 16, 16, "分"),
    control(Control::编辑框_秒, ControlKind::EditBox, InTaskGroup, 135, 17, 16, 16, "00"),
    control(Control::调节器3, ControlKind::Spinner, InTaskGroup, 157, 16, 20, 16),
    control(Control::标签4, ControlKind::Label, InTaskGroup, 179, 17, 18, 16, "秒"),
    control(Control::按钮1, ControlKind::PushButton, InTaskGroup, 208, 11, 80, 29, TaskIdleCaption),
    control(Control::单选框1, ControlKind::RadioButton, InTaskGroup, 8, 40, 75, 24, "关闭电脑")
        .coloured(Red)
        .checkedAtStart(),
    control(Control::单选框2, ControlKind::RadioButton, InTaskGroup, 80, 40, 74, 24, "重启电脑").coloured(Magenta),
    control(Control::单选框3, ControlKind::RadioButton, InTaskGroup, 152, 40, 74, 24, "注销电脑").coloured(Cyan),
    control(Control::单选框4, ControlKind::RadioButton, InTaskGroup, 224, 40, 74, 24, "休眠模式").coloured(Green),
    control(Control::任务时钟, ControlKind::Timer, InTaskGroup, 243, 76, 26, 26),
}}};

// The window itself.
inline constexpr const char* MainWindowTitle = "Tavik小助手";
inline constexpr int MainWindowWidth = 320;
inline constexpr int MainWindowHeight = 210;
inline constexpr std::uint32_t MainWindowStyle =
    win::WsCaption | win::WsSysMenu | win::WsMinimizeBox | win::WsClipChildren;

// value * numerator / denominator, rounded half away from zero, as MulDiv; the
// denominator is positive.
constexpr int mulDiv(int value, int numerator, int denominator) {
    const std::int64_t product = std::int64_t{value} * numerator;
    const std::int64_t half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// A place or size of the description, given at 96 DPI, at `dpi`.
constexpr int scaled(int value, int dpi) { return mulDiv(value, dpi, win::DefaultDpi); }

// The built window: its handle, its controls' handles and the icon it owns.
struct MainWindow {
    explicit MainWindow(Platform& platform) : icon(platform), font(platform) {}

    Hwnd window = Hwnd::none;
    OwnedIcon icon;  // set as both the large and the small icon
    ControlArray<Hwnd> controls{};
    // The DPI the window and its controls are laid out at, and the font made for it when
    // that is not the system DPI (none: the stock default GUI font serves).
    int dpi = win::DefaultDpi;
    OwnedFont font;

    Hwnd operator[](Control control) const { return controls[control]; }
    // The control with this window handle.
    std::optional<Control> find(Hwnd control) const;
};

// The main window's visible property: SW_SHOW shows it in its current size, place and
// state (a minimised window stays minimised), SW_HIDE hides it.
void setWindowVisible(Platform& platform, Hwnd window, bool visible);

// What the features are handed of the built window.
TaskControls taskControlsOf(const MainWindow& main);
HideControls hideControlsOf(const MainWindow& main);

// The building steps of the window, in their order (the program runs them and makes its
// features in between). The window, hidden, centred and at its fixed size, with its
// icon and font, reporting to `events`; false when it cannot be created. It is laid out
// at the primary monitor's DPI, and again at its own once it exists, if that differs.
bool createMainWindow(Platform& platform, MainWindow& main, WindowEvents& events, MenuHandle menuBar);
// Every control of the description, hidden, with its initial content and look, at the
// window's DPI.
void createControls(Platform& platform, MainWindow& main);
// Every control but the timers, without activating anything.
void showControls(Platform& platform, const MainWindow& main);

// The sizes the picker's images are made at for the window's DPI.
PickerSizes pickerSizes(Platform& platform, const MainWindow& main);
// The window's DPI became `dpi` (it has been given its new rectangle): every control is
// placed, sized and given the font again for it, and a font made for the old DPI is
// deleted once no control uses it.
void layOutAgain(Platform& platform, MainWindow& main, int dpi);
