// Every constant of platform/win_constants.h against the system headers, in the header's
// order: one line each, so that a wrong value stops the build and a constant missing
// here is seen at once (scripts/lint checks that every one is listed).

#include "platform/win_constants.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

// Each line compares values only, so a constant whose type differs from the macro's still passes
// as long as the two compare equal after the usual integer conversions.
static_assert(win::WmNull == WM_NULL);
static_assert(win::WmClose == WM_CLOSE);
static_assert(win::WmSetFont == WM_SETFONT);
static_assert(win::WmContextMenu == WM_CONTEXTMENU);
static_assert(win::WmSetIcon == WM_SETICON);
static_assert(win::WmCommand == WM_COMMAND);
static_assert(win::WmMouseMove == WM_MOUSEMOVE);
static_assert(win::WmLButtonDown == WM_LBUTTONDOWN);
static_assert(win::WmLButtonUp == WM_LBUTTONUP);
static_assert(win::WmLButtonDblClk == WM_LBUTTONDBLCLK);
static_assert(win::WmRButtonDown == WM_RBUTTONDOWN);
static_assert(win::WmRButtonUp == WM_RBUTTONUP);
static_assert(win::WmMButtonDown == WM_MBUTTONDOWN);
static_assert(win::WmMButtonUp == WM_MBUTTONUP);
static_assert(win::WmApp == WM_APP);
static_assert(win::EmGetMargins == EM_GETMARGINS);
static_assert(win::EmLimitText == EM_LIMITTEXT);
// The result of BmGetCheck is compared with BstChecked or BstUnchecked, and BmSetCheck takes one
// of those two values.
static_assert(win::BmGetCheck == BM_GETCHECK);
static_assert(win::BmSetCheck == BM_SETCHECK);
static_assert(win::BstUnchecked == BST_UNCHECKED);
static_assert(win::BstChecked == BST_CHECKED);
static_assert(win::EnChange == EN_CHANGE);
static_assert(win::IconSmall == ICON_SMALL);
static_assert(win::IconBig == ICON_BIG);
static_assert(win::WsCaption == WS_CAPTION);
static_assert(win::WsSysMenu == WS_SYSMENU);
static_assert(win::WsMinimizeBox == WS_MINIMIZEBOX);
static_assert(win::WsClipChildren == WS_CLIPCHILDREN);
static_assert(win::WsChild == WS_CHILD);
static_assert(win::WsVisible == WS_VISIBLE);
static_assert(win::WsTabStop == WS_TABSTOP);
static_assert(win::WsExClientEdge == WS_EX_CLIENTEDGE);
static_assert(win::WsExControlParent == WS_EX_CONTROLPARENT);
static_assert(win::BsPushButton == BS_PUSHBUTTON);
static_assert(win::BsAutoRadioButton == BS_AUTORADIOBUTTON);
static_assert(win::BsGroupBox == BS_GROUPBOX);
static_assert(win::BsLeft == BS_LEFT);
static_assert(win::BsCenter == BS_CENTER);
static_assert(win::BsVCenter == BS_VCENTER);
static_assert(win::BsMultiLine == BS_MULTILINE);
static_assert(win::EsAutoHScroll == ES_AUTOHSCROLL);
static_assert(win::SwHide == SW_HIDE);
static_assert(win::SwShowNormal == SW_SHOWNORMAL);
static_assert(win::SwShow == SW_SHOW);
static_assert(win::SwMinimize == SW_MINIMIZE);
static_assert(win::SwShowNa == SW_SHOWNA);
static_assert(win::SmCxScreen == SM_CXSCREEN);
static_assert(win::SmCyScreen == SM_CYSCREEN);
static_assert(win::SmCxEdge == SM_CXEDGE);
static_assert(win::SmCyEdge == SM_CYEDGE);
static_assert(win::SmCxCursor == SM_CXCURSOR);
static_assert(win::DefaultDpi == USER_DEFAULT_SCREEN_DPI);
static_assert(win::MbOk == MB_OK);
static_assert(win::MbYesNo == MB_YESNO);
static_assert(win::MbIconError == MB_ICONERROR);
static_assert(win::MbIconExclamation == MB_ICONEXCLAMATION);
static_assert(win::MbIconInformation == MB_ICONINFORMATION);
static_assert(win::MbSystemModal == MB_SYSTEMMODAL);
static_assert(win::MbTaskModal == MB_TASKMODAL);
static_assert(win::IdOk == IDOK);
static_assert(win::IdCancel == IDCANCEL);
static_assert(win::BnClicked == BN_CLICKED);
static_assert(win::IdYes == IDYES);
static_assert(win::IdNo == IDNO);
// These are Shell_NotifyIcon commands: NimAdd creates the icon, NimModify changes it and NimDelete
// removes it, while the NIF_ flags say which fields of the struct hold valid data.
static_assert(win::NimAdd == NIM_ADD);
static_assert(win::NimModify == NIM_MODIFY);
static_assert(win::NimDelete == NIM_DELETE);
static_assert(win::NifMessage == NIF_MESSAGE);
static_assert(win::NifIcon == NIF_ICON);
static_assert(win::NifTip == NIF_TIP);
// The wide-character macros are the ones checked, so these sizes are those of the NOTIFYICONDATAW
// layouts; an ANSI struct of the same version is smaller.
static_assert(win::NotifyIconDataV1Size == NOTIFYICONDATAW_V1_SIZE);
static_assert(win::NotifyIconDataV2Size == NOTIFYICONDATAW_V2_SIZE);
// NifInfo marks the balloon fields as valid, the NIIF_ values pick the balloon's icon, and
// NinBalloonUserClick is the callback message sent when the balloon is clicked.
static_assert(win::NifInfo == NIF_INFO);
static_assert(win::NiifWarning == NIIF_WARNING);
static_assert(win::NiifInfo == NIIF_INFO);
static_assert(win::NinBalloonUserClick == NIN_BALLOONUSERCLICK);
static_assert(win::MfString == MF_STRING);
static_assert(win::MfGrayed == MF_GRAYED);
static_assert(win::MfChecked == MF_CHECKED);
static_assert(win::MfPopup == MF_POPUP);
static_assert(win::MfSeparator == MF_SEPARATOR);
static_assert(win::TpmLeftAlign == TPM_LEFTALIGN);
static_assert(win::TpmTopAlign == TPM_TOPALIGN);
static_assert(win::TpmRightButton == TPM_RIGHTBUTTON);
static_assert(win::LrDefaultColor == LR_DEFAULTCOLOR);
// win::IconResourceVersion: the headers name no such constant; CreateIconFromResourceEx
// takes 0x00030000 for the icon format (the end-to-end image cases make icons with it).
static_assert(win::GenericRead == GENERIC_READ);
static_assert(win::GenericWrite == GENERIC_WRITE);
static_assert(win::CreateAlways == CREATE_ALWAYS);
static_assert(win::OpenExisting == OPEN_EXISTING);
static_assert(win::FileAttributeReadOnly == FILE_ATTRIBUTE_READONLY);
static_assert(win::FileAttributeHidden == FILE_ATTRIBUTE_HIDDEN);
static_assert(win::FileAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY);
static_assert(win::FileAttributeArchive == FILE_ATTRIBUTE_ARCHIVE);
static_assert(win::FileAttributeNormal == FILE_ATTRIBUTE_NORMAL);
// GetFileAttributes returns InvalidFileAttributes on failure, so it must not be read as a set of
// the FILE_ATTRIBUTE_ flags above it.
static_assert(win::InvalidFileAttributes == INVALID_FILE_ATTRIBUTES);
static_assert(win::ErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(win::ErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(win::CsidlLocalAppData == CSIDL_LOCAL_APPDATA);
static_assert(win::CsidlFlagCreate == CSIDL_FLAG_CREATE);
static_assert(win::MovefileReplaceExisting == MOVEFILE_REPLACE_EXISTING);
static_assert(win::MovefileWriteThrough == MOVEFILE_WRITE_THROUGH);
// TokenAccess in power_action ORs these two rights, and its openProcessToken call asks for them
// before it adjusts the shutdown privilege.
static_assert(win::TokenAdjustPrivileges == TOKEN_ADJUST_PRIVILEGES);
static_assert(win::TokenQuery == TOKEN_QUERY);
// This is the attribute that enableShutdownPrivilege passes to adjustTokenPrivileges for the
// shutdown privilege.
static_assert(win::SePrivilegeEnabled == SE_PRIVILEGE_ENABLED);
// onNtFamily compares the reported platform id with this value. On a match the privilege step runs
// and a shut-down asks for power-off; otherwise the privilege step is skipped and a plain
// shut-down is asked for.
static_assert(win::VerPlatformWin32Nt == VER_PLATFORM_WIN32_NT);
// This is checked against the struct's size instead of a macro because onNtFamily writes it into
// dwOSVersionInfoSize before asking for the version, so it must match the ANSI layout.
static_assert(win::OsVersionInfoASize == sizeof(OSVERSIONINFOA));
// exitWindowsFlags starts from EwxLogoff and replaces it with EwxPowerOff or EwxShutdown for a
// shut-down, or with EwxReboot for a restart, then ORs in EwxForce when forced. For example, a
// forced restart asks for EwxReboot | EwxForce.
static_assert(win::EwxLogoff == EWX_LOGOFF);
static_assert(win::EwxShutdown == EWX_SHUTDOWN);
static_assert(win::EwxReboot == EWX_REBOOT);
static_assert(win::EwxForce == EWX_FORCE);
static_assert(win::EwxPowerOff == EWX_POWEROFF);
// enableShutdownPrivilege returns this last error when the token adjustment went through but the
// account lacks the privilege. Because the value is nonzero, performPowerAction stops every action
// except log-off.
static_assert(win::ErrorNotAllAssigned == ERROR_NOT_ALL_ASSIGNED);
static_assert(win::ModAlt == MOD_ALT);
static_assert(win::ModControl == MOD_CONTROL);
static_assert(win::ModShift == MOD_SHIFT);
static_assert(win::ModWin == MOD_WIN);
static_assert(win::ModNoRepeat == MOD_NOREPEAT);
static_assert(win::VkLButton == VK_LBUTTON);
// win::Vk0, Vk9, VkA, VkZ: the headers name no constants for the digit and letter keys;
// their virtual keys are the ASCII codes of the digits and of the capitals.
static_assert(win::Vk0 == '0' && win::Vk9 == '9' && win::VkA == 'A' && win::VkZ == 'Z');
static_assert(win::VkF1 == VK_F1);
static_assert(win::VkF12 == VK_F12);
static_assert(win::VkF24 == VK_F24);
