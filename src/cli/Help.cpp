// SPDX-License-Identifier: GPL-3.0-or-later

#include <algorithm>
#include <array>

#include "cli/Commands.h"

namespace vexlo::cli {

namespace {

const std::array<CommandInfo, 20> kCommands { {
    { "list", RunList, "list", "keyboards found: path, vendor:product, model sizes",
        "Lists the command interface of every supported keyboard the HID backend sees, with\n"
        "its vendor and product id and the size and spacing of one profile's key map.\n"
        "Nothing is opened. Exits 3 when there is none.\n" },
    { "status", RunStatus, "status", "firmware version, active profile, macro capacity, modes",
        "Reads the keyboard's status block: firmware version, active profile (1-3), macro\n"
        "capacity in bytes and the lighting mode codes the keyboard offers, with their names.\n" },
    { "profile", RunProfile, "profile [1|2|3]", "show, or set, the active profile",
        "Without a number prints the keyboard's active profile. With one makes it the active\n"
        "profile, as the window's profile menu does.\n" },
    { "lighting", RunLighting,
        "lighting [--profile 1-3] [--mode CODE] [--brightness 0-5] [--speed 0-5]\n"
        "         [--direction left|right|up|down|spread|converge] [--colour RRGGBB]\n"
        "         [--multicolour on|off] [--choice red|yellow|green|blue]\n"
        "         [--report-rate 1000|500|250|125]",
        "show or change a profile's lighting",
        "Without a changing option prints the lighting of the profile (default: the active\n"
        "one) with the values the window shows. With options sets each at once, in the order\n"
        "given, as the window's controls do; a slider set to the value it has changes nothing.\n"
        "  --mode         a lighting mode the keyboard offers, by its number (see 'status')\n"
        "  --brightness   0-5, as the brightness slider\n"
        "  --speed        0-5, as the speed slider\n"
        "  --direction    left or right; up or down (mode 12); spread or converge (mode 18)\n"
        "  --colour       RRGGBB in hex; like the colour buttons it turns multicolour off\n"
        "  --choice       the colour of the four-colour mode\n"
        "  --report-rate  the USB report rate in Hz\n"
        "--profile with no change shows that profile and leaves the active one as it is. A\n"
        "change to another profile than the active one makes it the active profile first, as\n"
        "the window's profile buttons do. With --json the record's own bytes are given too.\n" },
    { "keys", RunKeys, "keys [--profile 1-3]", "every key whose assignment is not the default",
        "Prints, for the profile (default: the active one), each key whose assignment is not\n"
        "its factory function: the key's name and its target in the form 'assign' takes.\n" },
    { "assign", RunAssign, "assign KEY TARGET", "give a key of the active profile a new function",
        "Gives KEY of the active profile a new function and uploads it as Apply does.\n"
        "KEY: a key name as 'keys' prints it (case does not matter), or G1..G9.\n"
        "TARGET:\n"
        "  default                 the key's factory function\n"
        "  disabled                the key does nothing\n"
        "  key:NAME                another key or modifier, e.g. key:B, 'key:Left Ctrl'\n"
        "  mouse:left|right|middle|wheel-up|wheel-down\n"
        "  media:INDEX             multimedia function 0-17\n"
        "  function:INDEX          keyboard function 0-10\n"
        "  macro:ID[:REPEAT]       play macro ID (see 'macros'), REPEAT 1-255 times\n"
        "  stop-macro              stop the macro that plays\n"
        "The keyboard keeps no repeat count in its key map; 'keys' shows what it keeps.\n" },
    { "macros", RunMacros, "macros", "the keyboard's macros",
        "Prints id, name, number of events and repeat count of each macro in the keyboard.\n" },
    { "backup", RunBackup, "backup FILE", "export the keyboard into a profile file",
        "Writes the key assignments of all three profiles and the macros, as the keyboard\n"
        "holds them, into the profile file FILE (replaced whole, or left as it was).\n" },
    { "restore", RunRestore, "restore FILE", "validate, load and upload all three profiles",
        "Checks FILE, loads it and uploads the key maps of all three profiles and the macros,\n"
        "as the window's restore does. A bad file exits 4 and nothing is sent to the keyboard.\n" },
    { "validate", RunValidate, "validate FILE", "check a profile file",
        "Checks FILE as a restore does. Exits 0 only when it is valid, 4 otherwise.\n" },
    { "export", RunExport, "export --format json [--from PROFILE-FILE] FILE|-",
        "write the profiles as readable text (JSON)",
        "Writes the keyboard's three profiles as one JSON document to FILE (- for standard\n"
        "output): each profile's lighting and user-mode key colours, its key assignments by\n"
        "key name and target in the words of 'keys', and the macros with their events and\n"
        "pauses. Names are the English ones. With --from the document is made from a profile\n"
        "file instead (checked as a restore checks it; it holds no lighting), without a\n"
        "keyboard. profile-text.schema.json in the documentation describes the document.\n" },
    { "import", RunImport, "import [--to PROFILE-FILE] FILE|-", "load profiles kept as text (JSON)",
        "Reads a document that 'export' wrote (FILE, or - for standard input) and checks all\n"
        "of it; then uploads its assignments and macros to all three profiles as restore does\n"
        "and writes the lighting and key colours of each profile it holds. A document that is\n"
        "not valid exits 4 and names the first bad place (a JSON pointer) and why; nothing is\n"
        "sent to the keyboard then. With --to the document is written as a profile file\n"
        "instead, without a keyboard.\n" },
    { "safety", RunSafety, "safety list | safety restore first|N",
        "copies of the keyboard kept before writes",
        "Before this program first writes to a keyboard it keeps the keyboard as it found it,\n"
        "as the document 'export' writes, in $XDG_DATA_HOME/vexlo/safety/KEYBOARD/first.json\n"
        "(never replaced). Before each restore, import, reset and profile switch of the\n"
        "profile manager it keeps a dated copy beside it; the newest 10 are kept. KEYBOARD is\n"
        "the keyboard's serial number, or its model and USB port when it has none.\n"
        "  list             the copies kept of the keyboard: first, then 1 (newest) to 10\n"
        "  restore first|N  writes a copy back to the keyboard through 'import', which checks\n"
        "                   all of it first (a dated copy of the keyboard is kept before)\n"
        "A copy that cannot be written stops the write: nothing is sent to the keyboard.\n"
        "--no-safety-copy, or Copies=0 in section SAFETY of the settings, turns it off.\n" },
    { "doctor", RunDoctor, "doctor", "check each step between the keyboard and the program",
        "Checks, in order, each step between the keyboard and the program and prints one line\n"
        "for each: 'ok', or what failed and on the next line the fix.\n"
        "  usb        a USB device with a supported id (model, serial, USB port)\n"
        "  nodes      its hidraw nodes and the collections of its interfaces\n"
        "  interface  the report descriptors and the command interface in them; a keyboard\n"
        "             whose command interface looks otherwise is named and never written to\n"
        "  access     the node opens; when refused: its mode and ACL (the seat's access), the\n"
        "             udev rule 70-vexlo.rules, and the command that fixes it\n"
        "  holder     another program holding the keyboard (its name and process id)\n"
        "  status     a status read is answered, and how long it took\n"
        "  firmware   the firmware version against the one the program needs; a version\n"
        "             not seen before is named and used all the same\n"
        "  desktop    X11 or Wayland, the focus source of automatic switching and, while\n"
        "             vexlo runs, the tray and its session bus name\n"
        "After a failed step the further keyboard steps are skipped. Nothing is written to\n"
        "the keyboard. Exits 0 when no step failed, else 1. With --json: {\"ok\": true|false,\n"
        "\"steps\": [{\"step\", \"result\" (ok, failed, skipped, note), \"text\", \"fix\"}]}.\n" },
    { "report", RunReport, "report [FILE|-]", "write a file to attach to a bug report",
        "Writes one text file for a bug report (default vexlo-report.txt; '-' prints it): the\n"
        "program, Qt and kernel versions, the distribution, the steps of 'doctor' with the\n"
        "desktop, the keyboard's USB ids, its report descriptors in hex, and a traced\n"
        "exchange that only reads (the status block and the parameter area of the lighting).\n"
        "It holds no key maps, macros, text blocks, programs to run, switching rules or\n"
        "window titles. The file is replaced only once it is completely written.\n" },
    { "reset", RunReset, "reset", "reset the active profile to default",
        "Resets the active profile as the window's reset button does, answering its question\n"
        "Yes: every key and G key gets its factory function and the profile is applied; with\n"
        "the window's lighting panel switched on, the lighting is reset too.\n" },
    { "dump", RunDump, "dump status|params|keymap 1-3|default-keymap|macros",
        "raw memory of the keyboard in hex",
        "Prints a memory area of the keyboard in hex, 16 bytes a line after its address:\n"
        "  status          the 44-byte status block\n"
        "  params          the three 42-byte lighting records\n"
        "  keymap N        the key map of profile N\n"
        "  default-keymap  the factory key map\n"
        "  macros          the macro area, as long as its header says\n" },
    { "watch", RunWatch, "watch", "one line per keyboard event until interrupted",
        "Prints one line per event until SIGINT or SIGTERM, flushed at once:\n"
        "  attached VVVV:PPPP firmware XXXX profile N   the keyboard was found\n"
        "  removed                                       it was unplugged\n"
        "  profile N                the profile key on the keyboard made N active\n"
        "  lighting                 the lighting key on the keyboard changed the lighting\n"
        "  tray-icon alternative|restore   the keyboard's two tray-icon events\n"
        "A keyboard that is not there yet is waited for. Each attach and profile event reads\n"
        "the status block once; nothing keeps the keyboard between events, so the window and\n"
        "other commands run beside it. Exits 0 when interrupted.\n" },
    { "auto-profile", RunAutoProfile,
        "auto-profile list|status|add|remove|test|on|off|fallback ... | --focus APP_ID [--title T]",
        "rules that switch the profile by the window in focus",
        "The rules the window's automatic profile switching follows, kept in the settings store\n"
        "(section AUTOPROFILE), and the hook that tells the running program of a focus change.\n"
        "  list                                  the rules in order, with those not used and why\n"
        "  add MATCH PROFILE PATTERN [--at N] [--off]\n"
        "                                        a rule (at the end, or as rule N); MATCH:\n"
        "                                        class (application id or WM_CLASS), exe\n"
        "                                        (executable name), title-glob, title-regex\n"
        "  remove N                              rule N\n"
        "  test APP_ID [TITLE] [--exe NAME]      which rule a window would match\n"
        "  on | off                              automatic switching on or off\n"
        "  fallback 1|2|3|leave                  the profile for windows no rule matches\n"
        "  --focus APP_ID [--title T] [--exe N]  tell the running vexlo that this window has\n"
        "                                        the focus (for desktop scripts on Wayland);\n"
        "                                        exits 1 when no vexlo of this user runs\n"
        "The first enabled rule that matches wins. class and exe compare whole names without\n"
        "case; title-glob matches the whole title without case; title-regex is found anywhere.\n" },
    { "serve", RunServe, "serve [--port N] [--listen ADDR]",
        "let lighting programs drive the keyboard (OpenRGB SDK server)",
        "Serves the keyboard to lighting programs over the OpenRGB SDK protocol (OpenRGB, Home\n"
        "Assistant, Artemis and the SDK's client libraries) until SIGINT, SIGTERM or SIGHUP.\n"
        "  --port N       TCP port (default 6742; 0: any free port, printed at start)\n"
        "  --listen ADDR  numeric address to listen on (default 127.0.0.1, this computer only);\n"
        "                 the protocol has no authentication: anyone who reaches ADDR can\n"
        "                 change the lighting\n"
        "The keyboard is one controller: its lighting effects are the modes, its key grid one\n"
        "zone of 6 x 21. Key colours are written to the keyboard at most FrameRate times a\n"
        "second (settings section SDKSERVER, default 10): the latest frame wins. The keyboard\n"
        "is held for one write at a time, so the window and other commands run beside it. With\n"
        "--simulate=STATE the simulated keyboard's memory is written when the server ends.\n" },
} };

} // namespace

std::span<const CommandInfo> AllCommands()
{
    return kCommands;
}

const CommandInfo* FindCommand(std::string_view name)
{
    const auto found = std::find_if(
        kCommands.begin(), kCommands.end(), [name](const CommandInfo& c) { return c.name == name; });
    return found == kCommands.end() ? nullptr : &*found;
}

} // namespace vexlo::cli
