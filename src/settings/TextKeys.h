// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <string_view>

namespace vexlo::settings {

// Keys of the language file that the program looks up, one constant each, so that callers
// name them here and a test can check that the shipped language file has every one. Key
// names of single keys and the keyboard-function texts live in the key tables (keys/).
namespace textkey {

// Main window, tray and profile switching
inline constexpr std::string_view MAIN_CAPTION = "MAIN_CAPTION";
inline constexpr std::string_view MAIN_HELP_PROMPT = "MAIN_HELP_PROMPT";
inline constexpr std::string_view MAIN_MINIMIZE_PROMPT = "MAIN_MINIMIZE_PROMPT";
inline constexpr std::string_view MAIN_MENU_PROMPT = "MAIN_MENU_PROMPT";
inline constexpr std::string_view MAIN_CLOSE_PROMPT = "MAIN_CLOSE_PROMPT";
inline constexpr std::string_view MAIN_APPLY_PROMPT = "MAIN_APPLY_PROMPT";
inline constexpr std::string_view MAIN_NO_DEVICE_PROMPT = "MAIN_NO_DEVICE_PROMPT";
inline constexpr std::string_view MAIN_DEFAULT_MATRIX_PROMPT = "MAIN_DEFAULT_MATRIX_PROMPT";
inline constexpr std::string_view MAIN_PROMPT_DEFAULT = "MAIN_PROMPT_DEFAULT";
inline constexpr std::string_view MAIN_PROMPT_INPORT = "MAIN_PROMPT_INPORT";
inline constexpr std::string_view MAIN_PROMPT_RESTORE_PENDING = "MAIN_PROMPT_RESTORE_PENDING";
inline constexpr std::string_view MAIN_PROMPT_BACKUP_FAILED = "MAIN_PROMPT_BACKUP_FAILED";
inline constexpr std::string_view SAFETY_COPY_FAILED = "SAFETY_COPY_FAILED";
inline constexpr std::string_view SAFETY_RESTORE_MENU = "SAFETY_RESTORE_MENU";
inline constexpr std::string_view SAFETY_RESTORE_PROMPT = "SAFETY_RESTORE_PROMPT";
inline constexpr std::string_view SAFETY_RESTORE_NONE = "SAFETY_RESTORE_NONE";
inline constexpr std::string_view USER_MODE_NAME_REFUSED = "USER_MODE_NAME_REFUSED";
inline constexpr std::string_view USER_MODE_NAME_NOT_SAVED = "USER_MODE_NAME_NOT_SAVED";
inline constexpr std::string_view KEYBOARD_TRAY_DESC = "KEYBOARD_TRAY_DESC";
inline constexpr std::string_view TRAY_OPEN = "TRAY_OPEN";
inline constexpr std::string_view TRAY_ABOUT = "TRAY_ABOUT";
inline constexpr std::string_view TRAY_EXIT = "TRAY_EXIT";
inline constexpr std::string_view TRAY_PROFILES = "TRAY_PROFILES";
inline constexpr std::string_view LANGUAGE_MENU = "LANGUAGE_MENU";
inline constexpr std::string_view LANGUAGE_SYSTEM = "LANGUAGE_SYSTEM";
inline constexpr std::string_view LANGUAGE_NAME = "LANGUAGE_NAME";
inline constexpr std::string_view TRAY_SDK_SERVER = "TRAY_SDK_SERVER";
inline constexpr std::string_view SDK_SERVER_MEMORY_NOTICE = "SDK_SERVER_MEMORY_NOTICE";
inline constexpr std::string_view SDK_SERVER_ENDED = "SDK_SERVER_ENDED";
inline constexpr std::string_view TRAY_IDLE_LIGHTS = "TRAY_IDLE_LIGHTS";
inline constexpr std::string_view TRAY_LOCK_LIGHTS = "TRAY_LOCK_LIGHTS";
inline constexpr std::string_view IDLE_SOURCE = "IDLE_SOURCE";
inline constexpr std::string_view IDLE_SOURCE_NONE = "IDLE_SOURCE_NONE";
inline constexpr std::string_view PROFILE_1 = "PROFILE_1";
inline constexpr std::string_view PROFILE_2 = "PROFILE_2";
inline constexpr std::string_view PROFILE_3 = "PROFILE_3";
inline constexpr std::string_view PROFILE_MACRO = "PROFILE_MACRO";
inline constexpr std::string_view PROFILE_DEFAULT = "PROFILE_DEFAULT";
inline constexpr std::string_view PROFILE_OK = "PROFILE_OK";
inline constexpr std::string_view PROFILE_CANCLE = "PROFILE_CANCLE";
inline constexpr std::string_view PROFILE_APPLY = "PROFILE_APPLY";
inline constexpr std::string_view MENU_1 = "MENU_1";
inline constexpr std::string_view MENU_2 = "MENU_2";
inline constexpr std::string_view MAIN_UNDO = "MAIN_UNDO";
inline constexpr std::string_view MAIN_REDO = "MAIN_REDO";
inline constexpr std::string_view MAIN_UNDO_STEP = "MAIN_UNDO_STEP";
inline constexpr std::string_view MAIN_REDO_STEP = "MAIN_REDO_STEP";
inline constexpr std::string_view UNDO_STEP_CLEAR = "UNDO_STEP_CLEAR";
inline constexpr std::string_view UNDO_STEP_MACROS = "UNDO_STEP_MACROS";
inline constexpr std::string_view UNDO_STEP_DEFAULTS = "UNDO_STEP_DEFAULTS";
inline constexpr std::string_view MENU_EXPORT_TEXT = "MENU_EXPORT_TEXT";
inline constexpr std::string_view MENU_IMPORT_TEXT = "MENU_IMPORT_TEXT";
inline constexpr std::string_view MAIN_PROMPT_TEXT_EXPORT_FAILED = "MAIN_PROMPT_TEXT_EXPORT_FAILED";
inline constexpr std::string_view MAIN_PROMPT_TEXT_IMPORT_REFUSED = "MAIN_PROMPT_TEXT_IMPORT_REFUSED";
inline constexpr std::string_view PROFILE_SELECT_PROMPT = "PROFILE_SELECT_PROMPT";
inline constexpr std::string_view PROFILE_SEELCT_PROMPT2 = "PROFILE_SEELCT_PROMPT2";
// Tray Exit and the close button with edits not applied: Yes, No or Cancel.
inline constexpr std::string_view EXIT_PENDING_PROMPT = "EXIT_PENDING_PROMPT";
inline constexpr std::string_view EXTRA_MACRO_TOO_LONG = "EXTRA_MACRO_TOO_LONG";
inline constexpr std::string_view EXTRA_PROFILE_SPACE_TIGHT = "EXTRA_PROFILE_SPACE_TIGHT";
// Tool tips of the three web buttons; BROWSER_FAILED takes the address (%s).
inline constexpr std::string_view WEB_TIP_HOME = "WEB_TIP_HOME";
inline constexpr std::string_view WEB_TIP_COMMUNITY = "WEB_TIP_COMMUNITY";
inline constexpr std::string_view WEB_TIP_NEWS = "WEB_TIP_NEWS";
inline constexpr std::string_view BROWSER_FAILED = "BROWSER_FAILED";

// The window while no keyboard is attached; all but the first two take the device node (%s).
inline constexpr std::string_view NO_KEYBOARD_TITLE = "NO_KEYBOARD_TITLE";
inline constexpr std::string_view NO_KEYBOARD_ABSENT = "NO_KEYBOARD_ABSENT";
inline constexpr std::string_view NO_KEYBOARD_NO_ACCESS = "NO_KEYBOARD_NO_ACCESS";
inline constexpr std::string_view NO_KEYBOARD_NOT_SUPPORTED = "NO_KEYBOARD_NOT_SUPPORTED";
inline constexpr std::string_view NO_KEYBOARD_FAILED = "NO_KEYBOARD_FAILED";

// About box
inline constexpr std::string_view LANG_ABOUT_TITLE = "LANG_ABOUT_TITLE";
inline constexpr std::string_view GUANYU_JIESHAO = "GUANYU_JIESHAO";
inline constexpr std::string_view GUANYU_BANQUAN = "GUANYU_BANQUAN";
inline constexpr std::string_view LANG_ABOUT_OK = "LANG_ABOUT_OK";

// Profile files and the profile manager. PROFILE_FORMAT_ERROR takes the file path (%s).
inline constexpr std::string_view PROFILE_FORMAT_ERROR = "PROFILE_FORMAT_ERROR";
inline constexpr std::string_view DEFAULT_PROFILE_NAME = "DEFAULT_PROFILE_NAME";
inline constexpr std::string_view PROFILE_NEW = "PROFILE_NEW";
inline constexpr std::string_view PROFILE_TIP = "PROFILE_TIP";
inline constexpr std::string_view PROFILE_MANAGER_TITLE = "PROFILE_MANAGER_TITLE";
// The profile manager's heading beside its title, and the names of the main window's cards.
inline constexpr std::string_view PROFILE_MANAGER_SUBTITLE = "PROFILE_MANAGER_SUBTITLE";
inline constexpr std::string_view CARD_KEYBOARD = "CARD_KEYBOARD";
inline constexpr std::string_view CARD_LIGHTING = "CARD_LIGHTING";
inline constexpr std::string_view PROFILE_COLUMN_ACTIVE = "PROFILE_COLUMN_ACTIVE";
inline constexpr std::string_view PROFILE_COLUMN_NAME = "PROFILE_COLUMN_NAME";
inline constexpr std::string_view PROFILE_COLUMN_FOLDER = "PROFILE_COLUMN_FOLDER";
// The profile manager's Apply with a profile file's row checked.
inline constexpr std::string_view PROFILE_LOAD_FILE_PROMPT = "PROFILE_LOAD_FILE_PROMPT";

// The window's notice of an old firmware without an updater; takes the current version (%s).
inline constexpr std::string_view FIRMWARE_NO_UPDATER = "FIRMWARE_NO_UPDATER";

// Key editor
inline constexpr std::string_view SINGLE_KEY = "SINGLE_KEY";
inline constexpr std::string_view MACRO_SETTING = "MACRO_SETTING";
inline constexpr std::string_view MULTI_MEDIA = "MULTI_MEDIA";
inline constexpr std::string_view FUNCTION_KEY = "FUNCTION_KEY";
inline constexpr std::string_view COMPOSITE_PROMPT_CLEAR = "COMPOSITE_PROMPT_CLEAR";
inline constexpr std::string_view COMPOSITE_PROMPT_OSK = "COMPOSITE_PROMPT_OSK";
// The tool tip of the disabled on-screen keyboard button when no such program is installed.
inline constexpr std::string_view COMPOSITE_PROMPT_NO_OSK = "COMPOSITE_PROMPT_NO_OSK";
inline constexpr std::string_view KEY_SETTING_TISHI = "KEY_SETTING_TISHI";
inline constexpr std::string_view MACRO_EDIT_TISHI = "MACRO_EDIT_TISHI";
// The macro button's editor: which key the chosen macro goes to.
inline constexpr std::string_view MACRO_G9_NOTE = "MACRO_G9_NOTE";
inline constexpr std::string_view SINGLE_STATIC = "SINGLE_STATIC";
// The key field's hint while it waits for a key, and once it has taken one.
inline constexpr std::string_view KEY_CAPTURE_ARMED = "KEY_CAPTURE_ARMED";
inline constexpr std::string_view KEY_CAPTURE_IDLE = "KEY_CAPTURE_IDLE";
// Escape or the window's close in the key editor or the profile manager with edits not
// applied yet.
inline constexpr std::string_view WINDOW_DISCARD_PROMPT = "WINDOW_DISCARD_PROMPT";
inline constexpr std::string_view IDS_MACRO_KB_KEY = "IDS_MACRO_KB_KEY";
inline constexpr std::string_view IDS_MACRO_MOU_KEY = "IDS_MACRO_MOU_KEY";
inline constexpr std::string_view MEDIA_EDIT_TISHI = "MEDIA_EDIT_TISHI";
inline constexpr std::string_view FUNCTION_TISHI = "FUNCTION_TISHI";
inline constexpr std::string_view MACRO_OK = "MACRO_OK";
inline constexpr std::string_view MACRO_CANCLE = "MACRO_CANCLE";
inline constexpr std::string_view KEY_PROMPT_SET = "KEY_PROMPT_SET";
inline constexpr std::string_view KEY_PROMPT_SINGLE = "KEY_PROMPT_SINGLE";
inline constexpr std::string_view KEY_PROMPT_MACRO = "KEY_PROMPT_MACRO";
inline constexpr std::string_view KEY_PROMPT_MEDIA = "KEY_PROMPT_MEDIA";
inline constexpr std::string_view KEY_PROMPT_FUNCTION = "KEY_PROMPT_FUNCTION";

// Macro page and recorder. MACRO_ERR_MAX and MACRO_ACTION_ERR_DELAY_MAX take one integer.
// MACRO_ACTION_RECORD_DELAY's text is also the name of a stored setting.
inline constexpr std::string_view MACRO_NEW_PREFIX = "MACRO_NEW_PREFIX";
inline constexpr std::string_view MACRO_NAME_SETTING = "MACRO_NAME_SETTING";
inline constexpr std::string_view MACRO_KEYS_TISHI = "MACRO_KEYS_TISHI";
inline constexpr std::string_view MACRO_ACTION_TISHI = "MACRO_ACTION_TISHI";
inline constexpr std::string_view MACRO_DELAY_MS = "MACRO_DELAY_MS";
inline constexpr std::string_view MACRO_CYCLES = "MACRO_CYCLES";
inline constexpr std::string_view RECORD_DELAY = "RECORD_DELAY";
inline constexpr std::string_view MACRO_ACTION_RECORD_DELAY = "MACRO_ACTION_RECORD_DELAY";
inline constexpr std::string_view A_RECORD = "A_RECORD";
inline constexpr std::string_view MACRO_ACTION_RECORD = "MACRO_ACTION_RECORD";
inline constexpr std::string_view MACRO_ACTION_STOP_RECORD = "MACRO_ACTION_STOP_RECORD";
inline constexpr std::string_view A_DELETE = "A_DELETE";
inline constexpr std::string_view MACRO_ADD = "MACRO_ADD";
inline constexpr std::string_view PROFILE_ADD = "PROFILE_ADD";
inline constexpr std::string_view PROFILE_LOAD = "PROFILE_LOAD";
inline constexpr std::string_view A_CLEAR = "A_CLEAR";
inline constexpr std::string_view A_TOP = "A_TOP";
inline constexpr std::string_view A_UP = "A_UP";
inline constexpr std::string_view A_DOWN = "A_DOWN";
inline constexpr std::string_view A_BOTTOM = "A_BOTTOM";
inline constexpr std::string_view MACRO_ERR_MAX = "MACRO_ERR_MAX";
inline constexpr std::string_view MACRO_DELETE_CONFIRM_OF_KEYS = "MACRO_DELETE_CONFIRM_OF_KEYS";
inline constexpr std::string_view MACRO_ACTION_CLEAR_CONFIRM = "MACRO_ACTION_CLEAR_CONFIRM";
inline constexpr std::string_view MACRO_ACTION_ERR_DELAY_MAX = "MACRO_ACTION_ERR_DELAY_MAX";

// Automatic profile switching: its tray item, rules dialog, rule editor and focus sources.
inline constexpr std::string_view AUTO_TITLE = "AUTO_TITLE";
inline constexpr std::string_view AUTO_RULES_ITEM = "AUTO_RULES_ITEM";
inline constexpr std::string_view AUTO_ENABLE = "AUTO_ENABLE";
inline constexpr std::string_view AUTO_PICK = "AUTO_PICK";
inline constexpr std::string_view AUTO_PICKING = "AUTO_PICKING";
inline constexpr std::string_view AUTO_COLUMN_MATCH = "AUTO_COLUMN_MATCH";
inline constexpr std::string_view AUTO_COLUMN_PATTERN = "AUTO_COLUMN_PATTERN";
inline constexpr std::string_view AUTO_COLUMN_PROFILE = "AUTO_COLUMN_PROFILE";
inline constexpr std::string_view AUTO_FALLBACK = "AUTO_FALLBACK";
inline constexpr std::string_view AUTO_LEAVE_PROFILE = "AUTO_LEAVE_PROFILE";
inline constexpr std::string_view AUTO_ADD = "AUTO_ADD";
inline constexpr std::string_view AUTO_EDIT = "AUTO_EDIT";
inline constexpr std::string_view AUTO_DELETE = "AUTO_DELETE";
inline constexpr std::string_view AUTO_MOVE_UP = "AUTO_MOVE_UP";
inline constexpr std::string_view AUTO_MOVE_DOWN = "AUTO_MOVE_DOWN";
inline constexpr std::string_view AUTO_ENABLE_ALL = "AUTO_ENABLE_ALL";
inline constexpr std::string_view AUTO_DISABLE_ALL = "AUTO_DISABLE_ALL";
inline constexpr std::string_view AUTO_SAVE_FAILED = "AUTO_SAVE_FAILED";
inline constexpr std::string_view AUTO_FOCUS_SOURCE = "AUTO_FOCUS_SOURCE";
inline constexpr std::string_view AUTO_NO_WINDOW = "AUTO_NO_WINDOW";
inline constexpr std::string_view AUTO_STATUS_NONE = "AUTO_STATUS_NONE";
inline constexpr std::string_view AUTO_STATUS_OFF = "AUTO_STATUS_OFF";
inline constexpr std::string_view AUTO_STATUS_SWITCHED = "AUTO_STATUS_SWITCHED";
inline constexpr std::string_view AUTO_STATUS_ALREADY = "AUTO_STATUS_ALREADY";
inline constexpr std::string_view AUTO_STATUS_LEFT = "AUTO_STATUS_LEFT";
inline constexpr std::string_view AUTO_STATUS_NO_KEYBOARD = "AUTO_STATUS_NO_KEYBOARD";
inline constexpr std::string_view AUTO_STATUS_PENDING = "AUTO_STATUS_PENDING";
inline constexpr std::string_view AUTO_STATUS_EDITOR = "AUTO_STATUS_EDITOR";
inline constexpr std::string_view AUTO_STATUS_MANAGER = "AUTO_STATUS_MANAGER";
inline constexpr std::string_view AUTO_STATUS_BUSY = "AUTO_STATUS_BUSY";
inline constexpr std::string_view AUTO_STATUS_FAILED = "AUTO_STATUS_FAILED";
inline constexpr std::string_view AUTO_RULE_TITLE = "AUTO_RULE_TITLE";
inline constexpr std::string_view AUTO_RULE_ON = "AUTO_RULE_ON";
inline constexpr std::string_view AUTO_RULE_NOT_USED = "AUTO_RULE_NOT_USED";
inline constexpr std::string_view AUTO_MATCH_CLASS = "AUTO_MATCH_CLASS";
inline constexpr std::string_view AUTO_MATCH_EXE = "AUTO_MATCH_EXE";
inline constexpr std::string_view AUTO_MATCH_GLOB = "AUTO_MATCH_GLOB";
inline constexpr std::string_view AUTO_MATCH_REGEX = "AUTO_MATCH_REGEX";
inline constexpr std::string_view AUTO_SOURCE_WLROOTS = "AUTO_SOURCE_WLROOTS";
inline constexpr std::string_view AUTO_SOURCE_KWIN = "AUTO_SOURCE_KWIN";
inline constexpr std::string_view AUTO_SOURCE_KWIN_FAILED = "AUTO_SOURCE_KWIN_FAILED";
inline constexpr std::string_view AUTO_SOURCE_GNOME = "AUTO_SOURCE_GNOME";
inline constexpr std::string_view AUTO_SOURCE_GNOME_OFF = "AUTO_SOURCE_GNOME_OFF";
inline constexpr std::string_view AUTO_SOURCE_GNOME_MISSING = "AUTO_SOURCE_GNOME_MISSING";
inline constexpr std::string_view AUTO_SOURCE_GNOME_FAILED = "AUTO_SOURCE_GNOME_FAILED";
inline constexpr std::string_view AUTO_SOURCE_GNOME_SILENT = "AUTO_SOURCE_GNOME_SILENT";
inline constexpr std::string_view AUTO_SOURCE_GNOME_FORMAT = "AUTO_SOURCE_GNOME_FORMAT";
inline constexpr std::string_view AUTO_SOURCE_X11 = "AUTO_SOURCE_X11";
inline constexpr std::string_view AUTO_SOURCE_X11_SILENT = "AUTO_SOURCE_X11_SILENT";
inline constexpr std::string_view AUTO_SOURCE_NONE = "AUTO_SOURCE_NONE";

// Key names: the fall-back for unnamed keys, with the key code as its one integer.
inline constexpr std::string_view UNKNOWN_KEY = "UNKNOWN_KEY";

// Names read out by screen readers. ACCESSIBLE_KEY_BUTTON: the key and what it sends (%s, %s);
// ACCESSIBLE_KEY_FACTORY and ACCESSIBLE_SENDS_MACRO: one %s; ACCESSIBLE_SLIDER: the caption,
// the position and the highest position (%s, %d, %d); ACCESSIBLE_REPORT_RATE: the caption and the rate in Hz
// (%s, %d).
inline constexpr std::string_view ACCESSIBLE_KEY_BUTTON = "ACCESSIBLE_KEY_BUTTON";
inline constexpr std::string_view ACCESSIBLE_KEY_FACTORY = "ACCESSIBLE_KEY_FACTORY";
inline constexpr std::string_view ACCESSIBLE_SENDS_MACRO = "ACCESSIBLE_SENDS_MACRO";
inline constexpr std::string_view ACCESSIBLE_SENDS_NOTHING = "ACCESSIBLE_SENDS_NOTHING";
inline constexpr std::string_view ACCESSIBLE_SENDS_PROGRAM = "ACCESSIBLE_SENDS_PROGRAM";
inline constexpr std::string_view ACCESSIBLE_SENDS_STOP_MACRO = "ACCESSIBLE_SENDS_STOP_MACRO";
inline constexpr std::string_view ACCESSIBLE_SENDS_TEXT = "ACCESSIBLE_SENDS_TEXT";
inline constexpr std::string_view ACCESSIBLE_SLIDER = "ACCESSIBLE_SLIDER";
inline constexpr std::string_view ACCESSIBLE_REPORT_RATE = "ACCESSIBLE_REPORT_RATE";
inline constexpr std::string_view ACCESSIBLE_MODE_LIST = "ACCESSIBLE_MODE_LIST";
inline constexpr std::string_view ACCESSIBLE_USER_MODE_LIST = "ACCESSIBLE_USER_MODE_LIST";
inline constexpr std::string_view ACCESSIBLE_DIRECTION_FORWARD = "ACCESSIBLE_DIRECTION_FORWARD";
inline constexpr std::string_view ACCESSIBLE_DIRECTION_BACKWARD = "ACCESSIBLE_DIRECTION_BACKWARD";
inline constexpr std::string_view ACCESSIBLE_COLOUR_RED = "ACCESSIBLE_COLOUR_RED";
inline constexpr std::string_view ACCESSIBLE_COLOUR_YELLOW = "ACCESSIBLE_COLOUR_YELLOW";
inline constexpr std::string_view ACCESSIBLE_COLOUR_GREEN = "ACCESSIBLE_COLOUR_GREEN";
inline constexpr std::string_view ACCESSIBLE_COLOUR_BLUE = "ACCESSIBLE_COLOUR_BLUE";
inline constexpr std::string_view ACCESSIBLE_TOOL_PAINT = "ACCESSIBLE_TOOL_PAINT";
inline constexpr std::string_view ACCESSIBLE_TOOL_MARK = "ACCESSIBLE_TOOL_MARK";
inline constexpr std::string_view ACCESSIBLE_FLIP = "ACCESSIBLE_FLIP";

// Files: the cause of a failed read or write (one %s: the path), what a check of a stored
// file found (one %s: the kept copy, or the cause), and the file part of an operation whose
// keyboard part was done (one %s: the cause).
inline constexpr std::string_view FILE_ERROR_DISK_FULL = "FILE_ERROR_DISK_FULL";
inline constexpr std::string_view FILE_ERROR_NO_PERMISSION = "FILE_ERROR_NO_PERMISSION";
inline constexpr std::string_view FILE_ERROR_READ_ONLY = "FILE_ERROR_READ_ONLY";
inline constexpr std::string_view FILE_ERROR_FOLDER_IN_THE_WAY = "FILE_ERROR_FOLDER_IN_THE_WAY";
inline constexpr std::string_view FILE_ERROR_NAME_TOO_LONG = "FILE_ERROR_NAME_TOO_LONG";
inline constexpr std::string_view FILE_ERROR_OTHER = "FILE_ERROR_OTHER";
inline constexpr std::string_view FILE_DAMAGED_SET_ASIDE = "FILE_DAMAGED_SET_ASIDE";
inline constexpr std::string_view FILE_DAMAGED_NOT_SET_ASIDE = "FILE_DAMAGED_NOT_SET_ASIDE";
inline constexpr std::string_view FILE_UNREADABLE_KEPT = "FILE_UNREADABLE_KEPT";
inline constexpr std::string_view FILE_CACHE_NOT_WRITTEN = "FILE_CACHE_NOT_WRITTEN";
inline constexpr std::string_view FILE_SETTINGS_NOT_WRITTEN = "FILE_SETTINGS_NOT_WRITTEN";
inline constexpr std::string_view FILE_BACKUP_NOT_WRITTEN = "FILE_BACKUP_NOT_WRITTEN";
inline constexpr std::string_view FILE_EXPORT_NOT_WRITTEN = "FILE_EXPORT_NOT_WRITTEN";
inline constexpr std::string_view MAIN_PROMPT_TEXT_EXPORT_BUSY = "MAIN_PROMPT_TEXT_EXPORT_BUSY";
inline constexpr std::string_view MAIN_PROMPT_TEXT_EXPORT_NO_KEYBOARD = "MAIN_PROMPT_TEXT_EXPORT_NO_KEYBOARD";

// Places in a profile text document, counted from 1 (the refusal of a text import).
inline constexpr std::string_view PLACE_MACRO = "PLACE_MACRO";
inline constexpr std::string_view PLACE_STEP = "PLACE_STEP";
inline constexpr std::string_view PLACE_ASSIGNMENT = "PLACE_ASSIGNMENT";
inline constexpr std::string_view PLACE_ITEM = "PLACE_ITEM";

// Window: what backup and restore say (each with the file, %s) and the names of the macro
// page's two Delete buttons.
inline constexpr std::string_view FILE_BACKUP_WRITTEN = "FILE_BACKUP_WRITTEN";
inline constexpr std::string_view FILE_RESTORE_QUESTION = "FILE_RESTORE_QUESTION";
inline constexpr std::string_view FILE_RESTORE_DONE = "FILE_RESTORE_DONE";
inline constexpr std::string_view MACRO_DELETE_MACRO = "MACRO_DELETE_MACRO";
inline constexpr std::string_view MACRO_DELETE_ACTION = "MACRO_DELETE_ACTION";

// Bug report and keyboards with an unexpected interface
inline constexpr std::string_view NO_KEYBOARD_FOUND_INTERFACE = "NO_KEYBOARD_FOUND_INTERFACE";
inline constexpr std::string_view MENU_SAVE_REPORT = "MENU_SAVE_REPORT";
inline constexpr std::string_view REPORT_SAVED = "REPORT_SAVED";
inline constexpr std::string_view REPORT_NOT_SAVED = "REPORT_NOT_SAVED";

} // namespace textkey

// The names of the keyboard's three profiles, in order.
inline constexpr std::array<std::string_view, 3> kProfileNameKeys
    = { textkey::PROFILE_1, textkey::PROFILE_2, textkey::PROFILE_3 };

// Every key of section "TEXT" above.
inline constexpr std::array<std::string_view, 218> kTextKeys = {
    textkey::MAIN_CAPTION,
    textkey::MAIN_HELP_PROMPT,
    textkey::MAIN_MINIMIZE_PROMPT,
    textkey::MAIN_MENU_PROMPT,
    textkey::MAIN_CLOSE_PROMPT,
    textkey::MAIN_APPLY_PROMPT,
    textkey::MAIN_NO_DEVICE_PROMPT,
    textkey::MAIN_DEFAULT_MATRIX_PROMPT,
    textkey::MAIN_PROMPT_DEFAULT,
    textkey::SAFETY_COPY_FAILED,
    textkey::SAFETY_RESTORE_MENU,
    textkey::SAFETY_RESTORE_PROMPT,
    textkey::SAFETY_RESTORE_NONE,
    textkey::MAIN_PROMPT_INPORT,
    textkey::MAIN_PROMPT_RESTORE_PENDING,
    textkey::MAIN_PROMPT_BACKUP_FAILED,
    textkey::USER_MODE_NAME_REFUSED,
    textkey::USER_MODE_NAME_NOT_SAVED,
    textkey::KEYBOARD_TRAY_DESC,
    textkey::TRAY_OPEN,
    textkey::TRAY_ABOUT,
    textkey::TRAY_EXIT,
    textkey::TRAY_PROFILES,
    textkey::LANGUAGE_MENU,
    textkey::LANGUAGE_SYSTEM,
    textkey::LANGUAGE_NAME,
    textkey::TRAY_SDK_SERVER,
    textkey::SDK_SERVER_MEMORY_NOTICE,
    textkey::SDK_SERVER_ENDED,
    textkey::TRAY_IDLE_LIGHTS,
    textkey::TRAY_LOCK_LIGHTS,
    textkey::IDLE_SOURCE,
    textkey::IDLE_SOURCE_NONE,
    textkey::PROFILE_1,
    textkey::PROFILE_2,
    textkey::PROFILE_3,
    textkey::PROFILE_MACRO,
    textkey::PROFILE_DEFAULT,
    textkey::PROFILE_OK,
    textkey::PROFILE_CANCLE,
    textkey::PROFILE_APPLY,
    textkey::MENU_1,
    textkey::MENU_2,
    textkey::MAIN_UNDO,
    textkey::MAIN_REDO,
    textkey::MAIN_UNDO_STEP,
    textkey::MAIN_REDO_STEP,
    textkey::UNDO_STEP_CLEAR,
    textkey::UNDO_STEP_MACROS,
    textkey::UNDO_STEP_DEFAULTS,
    textkey::MENU_EXPORT_TEXT,
    textkey::MENU_IMPORT_TEXT,
    textkey::MAIN_PROMPT_TEXT_EXPORT_FAILED,
    textkey::MAIN_PROMPT_TEXT_IMPORT_REFUSED,
    textkey::PROFILE_SELECT_PROMPT,
    textkey::PROFILE_SEELCT_PROMPT2,
    textkey::EXIT_PENDING_PROMPT,
    textkey::EXTRA_MACRO_TOO_LONG,
    textkey::EXTRA_PROFILE_SPACE_TIGHT,
    textkey::WEB_TIP_HOME,
    textkey::WEB_TIP_COMMUNITY,
    textkey::WEB_TIP_NEWS,
    textkey::BROWSER_FAILED,
    textkey::NO_KEYBOARD_TITLE,
    textkey::NO_KEYBOARD_ABSENT,
    textkey::NO_KEYBOARD_NO_ACCESS,
    textkey::NO_KEYBOARD_NOT_SUPPORTED,
    textkey::NO_KEYBOARD_FAILED,
    textkey::LANG_ABOUT_TITLE,
    textkey::GUANYU_JIESHAO,
    textkey::GUANYU_BANQUAN,
    textkey::LANG_ABOUT_OK,
    textkey::PROFILE_FORMAT_ERROR,
    textkey::DEFAULT_PROFILE_NAME,
    textkey::PROFILE_NEW,
    textkey::PROFILE_TIP,
    textkey::PROFILE_MANAGER_TITLE,
    textkey::PROFILE_MANAGER_SUBTITLE,
    textkey::CARD_KEYBOARD,
    textkey::CARD_LIGHTING,
    textkey::PROFILE_COLUMN_ACTIVE,
    textkey::PROFILE_COLUMN_NAME,
    textkey::PROFILE_COLUMN_FOLDER,
    textkey::PROFILE_LOAD_FILE_PROMPT,
    textkey::FIRMWARE_NO_UPDATER,
    textkey::SINGLE_KEY,
    textkey::MACRO_SETTING,
    textkey::MULTI_MEDIA,
    textkey::FUNCTION_KEY,
    textkey::COMPOSITE_PROMPT_CLEAR,
    textkey::COMPOSITE_PROMPT_OSK,
    textkey::COMPOSITE_PROMPT_NO_OSK,
    textkey::KEY_SETTING_TISHI,
    textkey::MACRO_EDIT_TISHI,
    textkey::MACRO_G9_NOTE,
    textkey::SINGLE_STATIC,
    textkey::KEY_CAPTURE_ARMED,
    textkey::KEY_CAPTURE_IDLE,
    textkey::WINDOW_DISCARD_PROMPT,
    textkey::IDS_MACRO_KB_KEY,
    textkey::IDS_MACRO_MOU_KEY,
    textkey::MEDIA_EDIT_TISHI,
    textkey::FUNCTION_TISHI,
    textkey::MACRO_OK,
    textkey::MACRO_CANCLE,
    textkey::KEY_PROMPT_SET,
    textkey::KEY_PROMPT_SINGLE,
    textkey::KEY_PROMPT_MACRO,
    textkey::KEY_PROMPT_MEDIA,
    textkey::KEY_PROMPT_FUNCTION,
    textkey::MACRO_NEW_PREFIX,
    textkey::MACRO_NAME_SETTING,
    textkey::MACRO_KEYS_TISHI,
    textkey::MACRO_ACTION_TISHI,
    textkey::MACRO_DELAY_MS,
    textkey::MACRO_CYCLES,
    textkey::RECORD_DELAY,
    textkey::MACRO_ACTION_RECORD_DELAY,
    textkey::A_RECORD,
    textkey::MACRO_ACTION_RECORD,
    textkey::MACRO_ACTION_STOP_RECORD,
    textkey::A_DELETE,
    textkey::MACRO_ADD,
    textkey::PROFILE_ADD,
    textkey::PROFILE_LOAD,
    textkey::A_CLEAR,
    textkey::A_TOP,
    textkey::A_UP,
    textkey::A_DOWN,
    textkey::A_BOTTOM,
    textkey::MACRO_ERR_MAX,
    textkey::MACRO_DELETE_CONFIRM_OF_KEYS,
    textkey::MACRO_ACTION_CLEAR_CONFIRM,
    textkey::MACRO_ACTION_ERR_DELAY_MAX,
    textkey::UNKNOWN_KEY,
    textkey::AUTO_TITLE,
    textkey::AUTO_RULES_ITEM,
    textkey::AUTO_ENABLE,
    textkey::AUTO_PICK,
    textkey::AUTO_PICKING,
    textkey::AUTO_COLUMN_MATCH,
    textkey::AUTO_COLUMN_PATTERN,
    textkey::AUTO_COLUMN_PROFILE,
    textkey::AUTO_FALLBACK,
    textkey::AUTO_LEAVE_PROFILE,
    textkey::AUTO_ADD,
    textkey::AUTO_EDIT,
    textkey::AUTO_DELETE,
    textkey::AUTO_MOVE_UP,
    textkey::AUTO_MOVE_DOWN,
    textkey::AUTO_ENABLE_ALL,
    textkey::AUTO_DISABLE_ALL,
    textkey::AUTO_SAVE_FAILED,
    textkey::AUTO_FOCUS_SOURCE,
    textkey::AUTO_NO_WINDOW,
    textkey::AUTO_STATUS_NONE,
    textkey::AUTO_STATUS_OFF,
    textkey::AUTO_STATUS_SWITCHED,
    textkey::AUTO_STATUS_ALREADY,
    textkey::AUTO_STATUS_LEFT,
    textkey::AUTO_STATUS_NO_KEYBOARD,
    textkey::AUTO_STATUS_PENDING,
    textkey::AUTO_STATUS_EDITOR,
    textkey::AUTO_STATUS_MANAGER,
    textkey::AUTO_STATUS_BUSY,
    textkey::AUTO_STATUS_FAILED,
    textkey::AUTO_RULE_TITLE,
    textkey::AUTO_RULE_ON,
    textkey::AUTO_RULE_NOT_USED,
    textkey::AUTO_MATCH_CLASS,
    textkey::AUTO_MATCH_EXE,
    textkey::AUTO_MATCH_GLOB,
    textkey::AUTO_MATCH_REGEX,
    textkey::AUTO_SOURCE_WLROOTS,
    textkey::AUTO_SOURCE_KWIN,
    textkey::AUTO_SOURCE_KWIN_FAILED,
    textkey::AUTO_SOURCE_GNOME,
    textkey::AUTO_SOURCE_GNOME_OFF,
    textkey::AUTO_SOURCE_GNOME_MISSING,
    textkey::AUTO_SOURCE_GNOME_FAILED,
    textkey::AUTO_SOURCE_GNOME_SILENT,
    textkey::AUTO_SOURCE_GNOME_FORMAT,
    textkey::AUTO_SOURCE_X11,
    textkey::AUTO_SOURCE_X11_SILENT,
    textkey::AUTO_SOURCE_NONE,
    textkey::ACCESSIBLE_KEY_BUTTON,
    textkey::ACCESSIBLE_KEY_FACTORY,
    textkey::ACCESSIBLE_SENDS_MACRO,
    textkey::ACCESSIBLE_SENDS_NOTHING,
    textkey::ACCESSIBLE_SENDS_PROGRAM,
    textkey::ACCESSIBLE_SENDS_STOP_MACRO,
    textkey::ACCESSIBLE_SENDS_TEXT,
    textkey::ACCESSIBLE_SLIDER,
    textkey::ACCESSIBLE_REPORT_RATE,
    textkey::ACCESSIBLE_MODE_LIST,
    textkey::ACCESSIBLE_USER_MODE_LIST,
    textkey::ACCESSIBLE_DIRECTION_FORWARD,
    textkey::ACCESSIBLE_DIRECTION_BACKWARD,
    textkey::ACCESSIBLE_COLOUR_RED,
    textkey::ACCESSIBLE_COLOUR_YELLOW,
    textkey::ACCESSIBLE_COLOUR_GREEN,
    textkey::ACCESSIBLE_COLOUR_BLUE,
    textkey::ACCESSIBLE_TOOL_PAINT,
    textkey::ACCESSIBLE_TOOL_MARK,
    textkey::ACCESSIBLE_FLIP,
    // Window: backup and restore, the macro page's Delete buttons
    textkey::FILE_BACKUP_WRITTEN,
    textkey::FILE_RESTORE_QUESTION,
    textkey::FILE_RESTORE_DONE,
    textkey::MACRO_DELETE_MACRO,
    textkey::MACRO_DELETE_ACTION,
    // Places in a profile text document
    textkey::PLACE_MACRO,
    textkey::PLACE_STEP,
    textkey::PLACE_ASSIGNMENT,
    textkey::PLACE_ITEM,
    // Bug report and keyboards with an unexpected interface
    textkey::NO_KEYBOARD_FOUND_INTERFACE,
    textkey::MENU_SAVE_REPORT,
    textkey::REPORT_SAVED,
    textkey::REPORT_NOT_SAVED,
};

// Every key of section "TEXT" about files and the export's keyboard read.
inline constexpr std::array<std::string_view, 15> kFileTextKeys = {
    textkey::FILE_ERROR_DISK_FULL,
    textkey::FILE_ERROR_NO_PERMISSION,
    textkey::FILE_ERROR_READ_ONLY,
    textkey::FILE_ERROR_FOLDER_IN_THE_WAY,
    textkey::FILE_ERROR_NAME_TOO_LONG,
    textkey::FILE_ERROR_OTHER,
    textkey::FILE_DAMAGED_SET_ASIDE,
    textkey::FILE_DAMAGED_NOT_SET_ASIDE,
    textkey::FILE_UNREADABLE_KEPT,
    textkey::FILE_CACHE_NOT_WRITTEN,
    textkey::FILE_SETTINGS_NOT_WRITTEN,
    textkey::FILE_BACKUP_NOT_WRITTEN,
    textkey::FILE_EXPORT_NOT_WRITTEN,
    textkey::MAIN_PROMPT_TEXT_EXPORT_BUSY,
    textkey::MAIN_PROMPT_TEXT_EXPORT_NO_KEYBOARD,
};

// Keys of section "LIGHT": captions of the lighting controls.
namespace lightkey {
inline constexpr std::string_view Usb = "Usb";
inline constexpr std::string_view Deng = "Deng";
inline constexpr std::string_view Light = "Light";
inline constexpr std::string_view FX = "FX";
inline constexpr std::string_view Speed = "Speed";
inline constexpr std::string_view Color = "Color";
inline constexpr std::string_view JColor = "JColor";
inline constexpr std::string_view DC = "DC";
inline constexpr std::string_view Tool = "Tool";
} // namespace lightkey

inline constexpr std::array<std::string_view, 9> kLightKeys = {
    lightkey::Usb,
    lightkey::Deng,
    lightkey::Light,
    lightkey::FX,
    lightkey::Speed,
    lightkey::Color,
    lightkey::JColor,
    lightkey::DC,
    lightkey::Tool,
};

// Lighting modes with a name in section "MODE" (key: the mode number in decimal).
inline constexpr std::array<int, 19> kNamedModes
    = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20 };

} // namespace vexlo::settings
