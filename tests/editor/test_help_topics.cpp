/*
 * Checks every help topic text against documented lists, then checks how MainHelp picks a topic
 * from focus codes, the active page, the trigger and its button-focus timer. The raw-string lists
 * are parsed into number-to-text maps: documented splits the lines, parseNumbers expands the
 * number lists, and joinedPieces with unescape rebuilds each text the way helpText joins a topic's
 * lines. Each map is compared with findHelpTopic for its page, and every other number from -1 to
 * 100 must have no topic. The MainHelp tests use plain FocusCodes values. The Window fixture
 * instead takes the codes from an EditorModel's state, so entering a named control decides the
 * answer.
 */
#include "codeplug/DefaultCodeplug.h"
#include "codeplug/Prompter.h"
#include "editor/EditorModel.h"
#include "editor/HelpTopics.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace tarnholm;

namespace {

// The topic texts as they are documented: one topic per line, its numbers, then each text line
// in double quotes; a "\n" (backslash, n) at the end of a line is a line break of its own.
// clang-format off
const char* const kStandardTopics = R"txt(
- 1: "[ ] Out of Range Indicator" "When Out of Range Indicator is enabled, '[V]', the pager" "will beep, vibe and/or LED flash when an out of range" "condition exists per the Out of Range alert settings.\n" "The pager sets an out of range condition when it has lost" "synchronization with the POCSAG signal.\n" "The Out of Range Timer option appears with a default" "selection upon enabling this field."
- 3: "[ ] Invert Data" "When Invert Data is enabled, '[V]', the incoming data received" "by the pager is inverted.\n" "NOTE: This option should normally be enabled. It should be" "disabled ONLY if the data is NOT inverted by the paging system."
- 22: "Battery Charger off" "Battery charge off means the voltage of the completing" "charging of the pager charge battery.\n" "The Battery Charger off range is from 1.00 to 1.50."
- 23: "Battery Recharge" "Battery Recharge means the voltage of the starting" "charging of the pager charge battery.\n" "The Battery Recharge range is from 1.00 to 1.50."
- 24: "Low Battery Recovery" "Low Battery Recovery means the recovery voltage of the low" "battery.\n" "The Low Battery Recovery range is from 1.00 to 1.50."
- 25: "Low Battery Warning" "Low Battery Warning means the warning voltage of the low" "battery.\n" "The Low Battery Warning range is from 1.00 to 1.50."
- 26: "BEEP Frequency" "Frequency means the frequency of the speaker beeping.\n" "The BEEP Frequency range is from 1000 to 4000."
- 27: "[ ] Reset key" "If the pager is powering on or receiving the message," "you can press the reset key to turn off the alert," "vibrate and LED light."
- 28: "Out of Range|Out of Range Timer" "Out of Range Timer specifies the length of time after an" "out of range condition exists that a beep, vibe and/or" "LED flash prompt is displayed.\n" "NOTE: The Out of Range Indicator must be selected" "in order to access these selections.\n" "The range must between 10 and 600."
- 29: "[ ] Out of Range|VIB" "When Vibrate is enabled, '[V]', the 'Out of Range' of the pager" "vibrates for a specified alert duration when an alert condition" "occurs."
- 30: "[ ] Out of Range|BEEP" "When BEEP is enabled, '[V]', the 'Out of Range' of the pager beep" "for a specified alert duration when an alert condition occurs."
- 32: "[ ] Out of Range|LED" "When LED is enabled, '[V]', the 'Out of Range' of the pager LED" "for a specified light flash duration when an alert condition occurs."
- 33, 34: "Out of Range|Time and Cadence" "The time of each bit of Cadence is the number of 'Time field'" "multiplying 5ms.\n" "The Time range is from 1 to 99.\n" "Cadence can only key-in 0 or 1, must contain 8 characters."
- 35: "Out of Range|Repeat cnt and Alert time" "Repeat count means repeating times of 'Cadence'.\n" "The Repeat cnt range is from 0 to 99.\n" "'Alert time' is a calculated value display to show the total" "alert time for the Out of Range alert settings. With this" "<Time-5ms>*5*8*<Repeat cnt>/1000 would tell the programmer" "how many seconds long the alert will be."
- 36: "[ ] Power On Alert|VIB" "When Vibrate is enabled, '[V]', the 'Power On Alert' of the pager" "vibrates for a specified alert duration when an alert condition" "occurs."
- 37: "[ ] Power On Alert|BEEP" "When BEEP is enabled, '[V]', the 'Power On Alert' of the pager beep" "for a specified alert duration when an alert condition occurs."
- 39: "[ ] Power On Alert|LED" "When LED is enabled, '[V]', the 'Power On Alert' of the pager LED" "for a specified light flash duration when an alert condition occurs."
- 40, 41: "Power On Alert|Time and Cadence" "The time of each bit of Cadence is the number of 'Time field'" "multiplying 5ms.\n" "The Time range is from 1 to 99.\n" "Cadence can only key-in 0 or 1, must contain 8 characters."
- 42: "Power On Alert|Repeat cnt and Alert time" "Repeat count means repeating times of 'Cadence'.\n" "The Repeat cnt range is from 0 to 99.\n" "'Alert time' is a calculated value display to show the total" "alert time for the Power On alert settings. With this" "<Time-5ms>*5*8*<Repeat cnt>/1000 would tell the programmer" "how many seconds long the alert will be."
- 43: "Standby Power LED ON" "The number of field of 'Standby Power LED ON' multiplying" "0.1 second is the period of time of light on the pager LED.\n" "The Standby Power LED ON range is from 1 to 30."
- 44: "Standby Power LED OFF" "The number of field of 'Standby Power LED OFF' multiplying" "0.1 second is the period of time of light off the pager LED.\n" "The Standby Power LED OFF range is from 1 to 100."
)txt";
// clang-format on

// clang-format off
const char* const kAddressTopics = R"txt(
- 0: "Serial Number  0000000000" "The Serial Number field is a read-only field that displays a" "pager's unique identification.  This field is not updated in the" "codeplug during pager interface to the programmer (read/program" "codeplug).  The field is not updated, so as to prevent field" "duplication among pagers.  Also, the field is not accessible by" "the programmer.\n" "NOTE:  The serial number is set at the factory and is only used" "for identification of a pager.  No two pager models are set to" "the same serial number.  The serial number only changes on the" "programmer display if a new codeplug has been loaded via disk or" "connected pager."
- 2: "Frequency" "Frequency Ranges" "VHF A Band 143.0000 to 152.9999" "VHF B Band 153.0000 to 162.9999" "VHF C Band 163.0000 to 174.0000" "VHF D Band 137.0000 to 142.9999" "UHF A Band 450.0000 to 459.9999" "UHF B Band 460.0000 to 470.0000" "900        929.0000 to 932.0000\n" "This is a formatted field that accepts numeric input only, all" "other entries are ignored. The format is specified in MHz, and" "the decimal, '.' is fixed. A value of 000.00000 indicates an" "inactive frequency.\n"
- 4, 9, 34, 45, 56, 67: "Code" "The Code of your pager is actually the address of the pager." "Depending on the type of pager, it may have the capability of" "having more than one address. This address is an identifying" "code.  When a pager recognizes its address, the pager knows" "that the transmitted message is intended for that pager.\n" "For POCSAG pagers the address is 7 digits long.  Valid digits" "are 0 - 9. The Code range is from 0,000,008 to 2,007,663," "2,007,672 to 2,045,055 and 2,045,064 to 2,097,151.\n" "The frame is calculated as follows: Divide the code by 8. The" "remainder is the frame number. There is no frame restriction on" "the pagers; however, selecting codes in different frames can" "reduce the pager's battery life."
- 8, 15, 35, 46, 57, 68: "[ ] CapCode" "When CapCode is enabled, '[V]', the code address" "becomes active in the pager. Also, the fields for the address" "and type become accessible for the code address."
- 14: "Baud Rate" "There are three baud rates you can select from: POCSAG 512," "POCSAG 1200, and POCSAG 2400. The baud rate selected must" "match the baud rate of the transmitting system.\n" "( ) POCSAG 512" "If POCSAG 512 is selected, the baud rate of the pocsag" "transmitting system should also be 512.\n" "( ) POCSAG 1200" "If POCSAG 1200 is selected, the baud rate of the pocsag" "transmitting system should also be 1200.\n" "( ) POCSAG 2400" "If POCSAG 2400 is selected, the baud rate of the pocsag" "transmitting system should also be 2400."
- 16, 25, 36, 47, 58, 69: "[ ] Code|D-Alert" "When D-Alert is enabled, '[V]', the 'Code' of the pager default" "alert for a specified alert duration when an alert condition occurs.\n" "When D-Alert is disabled, '[ ]', the list of the Extend ID of" "'Set button' will appear and can be set in different modes of" "the alert."
- 17, 26, 37, 48, 59, 70: "[ ] Code|VIB" "When Vibrate is enabled, '[V]', the 'Code' of the pager vibrates" "for a specified alert duration when an alert condition occurs."
- 18, 27, 38, 49, 60, 71: "[ ] Code|BEEP" "When BEEP is enabled, '[V]', the 'Code' of the pager beep" "for a specified alert duration when an alert condition occurs."
- 20, 29, 40, 51, 62, 73: "[ ] Code|LED" "When LED is enabled, '[V]', the 'Code' of the pager LED" "for a specified light flash duration when an alert condition occurs."
- 21, 22, 30, 31, 41, 42, 52, 53, 63, 64, 74, 75: "Code|Time and Cadence" "The time of each bit of Cadence is the number of 'Time field'" "multiplying 5ms.\n" "The Time range is from 1 to 99.\n" "Cadence can only key-in 0 or 1, must contain 8 characters."
- 23, 32, 43, 54, 65, 76: "Code|Repeat cnt and Alert time" "Repeat count means repeating times of 'Cadence'.\n" "The Repeat cnt range is from 0 to 99.\n" "'Alert time' is a calculated value display to show the total" "alert time for the different alert settings. With this" "<Time-5ms>*5*8*<Repeat cnt>/1000 would tell the programmer" "how many seconds long the alert will be."
- 78 to 85: "Program Pager in that it performs an increment or decrement" "of the address after it has completed a successful write.\n" "The I-D range is from 0 to 8."
- 86: "[ ] LED Flash stay on" "When 'LED Flash stay on' is enabled, '[V]', 'Repeat cnt' of" "'Post Alert LED Flash Settings' is disabled, 'Flash time' of" "'Post Alert LED Flash Settings' displays 'Stay on'. When pager" "completes receiving the message, as same, pager should be flashed" "LED stay on after key pressed during paging alert. Only when" "connect the pager and charger interface, pager stops flash LED."
)txt";
// clang-format on

// clang-format off
const char* const kCommandTopics = R"txt(
- 1: "Read/Program|Read Pager" "Read Pager starts the read transaction to read the codeplug from" "the pager. A dialog box appears on the desktop which displays" "the updated status of the pager read transaction.\n" "If the read operation is successful, all of the codeplug option" "windows open automatically on the desktop.\n" "F3 is the hot-key equivalent of Read Pager."
- 2: "Read/Program|Program Pager" "Program Pager starts the write transaction of the loaded" "codeplug into the pager. A dialog box appears on the desktop" "and the status of the pager write transaction gets updated.\n" "F4 is the hot-key equivalent of Rrogram Pager."
- 3: "File|Save Codeplug" "Save Codeplug  opens a File dialog box interface so that" "a codeplug file may be selected to be saved. The file to save" "must be a valid codeplug file or else the save command cancels" "itself.\n" "F7 is the hot-key equivalent of Save Codeplug."
- 4: "File|Load Codeplug" "Load Codeplug opens a File dialog box interface so that" "a codeplug file may be selected for loading. The file to load" "must be a valid codeplug file or else the load command cancels" "itself.\n" "If the load operation is successful, then all of the codeplug" "option windows open automatically on the desktop.\n" "F8 is the hot-key equivalent of Load Codeplug."
- 5: "File|Exit" "Exit quits the programmer operation and returns to WINDOWS.\n" "A prompt is displayed to make sure the user really wants to exit" "the programmer.\n" "F10 is the hot-key equivalent of Exit."
)txt";
// clang-format on

// clang-format off
const char* const kSetDialogTopic = R"txt(
"Set|Time , Cadence , Repeat cnt and Flash time" "The 'Time field' of 'Set button', 'LED1 Cadence field', 'LED2" "Cadence field' and 'Repeat cnt field' mean the flash set of pager" "LED after completing receiving the message.\n" "The time of each bit of Cadence is the number of 'Time field'" "multiplying 5ms.\n" "The Time range is from 1 to 99.\n" "Cadence can only key-in 0 or 1, must contain 16 characters.\n" "Repeat count means repeating times of 'Cadence'.\n" "The Repeat cnt range is from 0 to 99.\n" "When 'LED Flash stay on' is enabled, '[V]','Repeat cnt' is" "disabled, 'Flash time' displays 'Stay on'. When pager completes" "receiving the message, as same, pager should be flashed LED stay on" "after key pressed during paging alert. Only when connect the pager" "and charger interface, pager stops flash LED.\n" "When 'LED Flash stay on' is disabled, '[ ]','Flash time' is" "a calculated value display to show the total flash time for" "the different flash settings. With this" "<Time-5ms>*5*16*<Repeat cnt>/1000 would tell the programmer" "how many seconds long the flash LED will be.\n\n\n" "Set|Extend ID and Extend ID function" "Extend ID will appear when the D-Alert is disabled.\n" "The symbol from ?0 to ?F are the content of messages," "consisting of 2 characters.\n" "The 'question mark ?' from ?0 to ?F can be input any" "number from 0 to F.\n" "When Extend ID is enabled, [V], Extend ID function can" "be set in different modes of the alert.\n" "Default Alert" "Run Default Alert.\n" "Alert X2" "Run Default Alert 2 times.\n" "Alert X3" "Run Default Alert 3 times.\n" "Alert X4" "Run Default Alert 4 times.\n" "Alert X16" "Run Default Alert 16 times.\n" "Alert X32" "Run Default Alert 32 times.\n" "Shutdown Pager" "When received the code, the Pager will turn off receiver," "until the pager rest on charger and take back for service or" "re-install battery.\n" "Range Alert" "A kind of test mode, when receiving the Range Alert code," "the unit will Alert as setting for help confirm the Tarnholm" "pager is in service range.\n" "Search Alert" "The feature help user to search the unit, when they forget" "where it is.\n" "Selftest Alert" "The test mode is designed for user easy to check Tarnholm" "pager whether work normal or not.\n" "Outrange ON and Outrange OFF" "Outrange setting is help to turn ON/OFF service range detection," "when change the mode which do not affect the Codeplug, because" "that will reset to Codeplug setting when power on by remove from" "charger."
)txt";
// clang-format on

std::string unescape(const std::string& piece) {
    std::string out;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // A backslash followed by n becomes one newline character; any other backslash, including
        // one at the very end, is copied as is. The lists are raw strings, so they hold the two
        // characters, and "battery.\n" in a list turns into "battery." followed by a real line
        // break.
        if (piece[i] == '\\' && i + 1 < piece.size() && piece[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += piece[i];
        }
    }
    return out;
}

// The quoted lines of a documented text, joined as the help window shows them.
std::string joinedPieces(const std::string& quoted, int* count = nullptr) {
    std::string text;
    int n = 0;
    // Each pass finds an opening quote and its closing quote, then appends the text between them.
    // Pieces after the first are preceded by "\n", so the list text "A" "b\n" "c" becomes
    // "A\nb\n\nc", the same shape helpText is checked to build in LineConvention.
    for (std::size_t open = quoted.find('"'); open != std::string::npos;
         open = quoted.find('"', open)) {
        const std::size_t close = quoted.find('"', open + 1);
        // An opening quote with no closing quote ends the scan, and the unmatched text is dropped
        // rather than appended.
        if (close == std::string::npos)
            break;
        text += (n++ ? "\n" : "") + unescape(quoted.substr(open + 1, close - open - 1));
        // Resuming after the closing quote makes the next find skip the spaces between pieces.
        // Without it the closing quote would be read as the next opening one.
        open = close + 1;
    }
    // The piece count is optional. Only SetDialogText asks for it, to compare with the number of
    // lines setDialogHelpLines returns.
    if (count)
        *count = n;
    return text;
}

std::string trimmed(const std::string& s) {
    // Only spaces are stripped, not tabs. A chunk that is empty or all spaces gives "", which
    // std::stoi would then reject with an exception.
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// "4, 9, 34", "78 to 85", "21, 22 and 30".
std::vector<int> parseNumbers(std::string list) {
    // Each " and " is turned into a comma before splitting, so "21, 22 and 30" becomes "21, 22,30"
    // and then gives 21, 22 and 30.
    for (auto at = list.find(" and "); at != std::string::npos; at = list.find(" and "))
        list.replace(at, 5, ",");
    std::vector<int> numbers;
    std::stringstream ss(list);
    std::string chunk;
    while (std::getline(ss, chunk, ',')) {
        chunk = trimmed(chunk);
        const auto to = chunk.find(" to ");
        // A chunk without " to " must be a single number. std::stoi throws on a chunk with no
        // leading digits, which fails the calling test.
        if (to == std::string::npos) {
            numbers.push_back(std::stoi(chunk));
            continue;
        }
        // A range is inclusive at both ends. "78 to 85" yields 78 through 85, eight numbers; a
        // range whose first number is larger than its second yields nothing.
        for (int n = std::stoi(chunk.substr(0, to)); n <= std::stoi(chunk.substr(to + 4)); ++n)
            numbers.push_back(n);
    }
    return numbers;
}

// Number -> expected text of one documented list ("- NUMBERS: "line" "line" ...").
std::map<int, std::string> documented(const char* list) {
    std::map<int, std::string> topics;
    std::stringstream ss(list);
    std::string line;
    while (std::getline(ss, line)) {
        // The marker is a colon followed by a space and a quote, so the number part may hold
        // commas, "to" and "and" but no quote.
        const auto colon = line.find(": \"");
        // Lines without the "- " prefix or the marker are skipped. This covers the empty lines
        // just after R"txt( and just before the closing delimiter.
        if (line.rfind("- ", 0) != 0 || colon == std::string::npos)
            continue;
        // The number list sits between the "- " prefix and the colon. Every number on the line
        // maps to the same text, so "- 33, 34: ..." fills both 33 and 34.
        for (int n : parseNumbers(line.substr(2, colon - 2)))
            topics[n] = joinedPieces(line.substr(colon + 2));
    }
    return topics;
}

TEST(HelpTopics, EveryTopicTextIsTheDocumentedOne) {
    // Each tuple pairs a help page with its documented list and the number of distinct topic
    // numbers it must expand to.
    for (auto [page, list, count] : {std::tuple{HelpPage::Standard, kStandardTopics, 23},
                                     std::tuple{HelpPage::Address, kAddressTopics, 66},
                                     std::tuple{HelpPage::Command, kCommandTopics, 5}}) {
        const auto expected = documented(list);
        // The counts are map sizes after expansion. For the Address list they are 2 single
        // numbers, 7 lines of six numbers, 12 time-and-cadence numbers, "78 to 85" as eight, and
        // 86: 2 + 42 + 12 + 8 + 1 + 1 = 66.
        EXPECT_EQ(int(expected.size()), count);
        for (const auto& [number, text] : expected) {
            const HelpTopic* topic = findHelpTopic(page, number);
            // ASSERT stops this test on a missing topic, so the dereference on the next line never
            // sees a null pointer.
            ASSERT_NE(topic, nullptr) << int(page) << "/" << number;
            EXPECT_EQ(helpText(topic->lines), text) << int(page) << "/" << number;
        }
        // No other number has a topic.
        for (int number = -1; number <= 100; ++number) {
            if (!expected.count(number)) {
                EXPECT_EQ(findHelpTopic(page, number), nullptr) << int(page) << "/" << number;
            }
        }
    }
}

TEST(HelpTopics, SetDialogText) {
    int count = 0;
    // The set-dialog text is one long run of quoted pieces with no "- NUMBERS:" prefix, so it goes
    // straight to joinedPieces and not through documented.
    const std::string expected = joinedPieces(kSetDialogTopic, &count);
    EXPECT_EQ(count, 59);
    // The count of 59 checks that the dialog keeps one entry per documented piece, not just the
    // same joined text.
    EXPECT_EQ(setDialogHelpLines().size(), 59u);
    EXPECT_EQ(setDialogHelpText(), expected);
}

TEST(HelpTopics, LineConvention) {
    // Lines are joined with "\n", and a trailing "\n" inside a line adds its own break. So "a
    // line\n" followed by "next" gives a blank line between them, and an empty list gives an empty
    // string.
    EXPECT_EQ(helpText({"Title", "a line\n", "next"}), "Title\na line\n\nnext");
    // Three trailing breaks plus the joining one give four newlines before "Set", as at the seam
    // between the two parts of the set-dialog text.
    EXPECT_EQ(helpText({"end\n\n\n", "Set"}), "end\n\n\n\nSet");
    EXPECT_EQ(helpText({}), "");
}

// When the text has no newline, find returns npos and substr keeps the whole text. An empty text
// gives "", which the cases below use to mean an empty window.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(MainHelp, TopicByFocusCodesAndPage) {
    // field1 holds the code of the focused field on the page the table pairs with page 0, field2
    // the code for page 1, and command a menu command. -1 means none, and show false means no
    // window opens at all.
    struct Case {
        int field1, field2, command, page;
        bool show;
        const char* title; // first line; "" for an empty window
    };
    for (const Case& c : {
             Case{34, -1, -1, 0, true, "Code"},
             Case{19, -1, -1, 0, true, ""},  // Voice box: empty window
             Case{24, -1, -1, 0, false, ""}, // Set button: nothing
             Case{13, -1, -1, 0, false, ""}, // code type: nothing
             Case{80, -1, -1, 0, true,
                  "Program Pager in that it performs an increment or decrement"},
             Case{86, -1, -1, 0, true, "[ ] LED Flash stay on"},
             Case{-1, 1, -1, 1, true, "[ ] Out of Range Indicator"},
             Case{-1, 31, -1, 1, true, ""},         // out-of-range Voice: empty window
             Case{-1, 8, -1, 1, false, ""},         // password: nothing
             Case{2, 8, -1, 1, true, ""},           // gate passed by the other page
             Case{2, 26, -1, 0, true, "Frequency"}, // only the active page answers
             Case{24, 26, -1, 0, true, ""},
             Case{-1, -1, 3, 0, true, "File|Save Codeplug"}, // commands answer on both pages
             Case{-1, -1, 1, 1, true, "Read/Program|Read Pager"},
             Case{-1, -1, 6, 1, false, ""},
             Case{-1, -1, -1, 0, false, ""},
         }) {
        // A new MainHelp for each case keeps the button timer state of one case out of the next.
        MainHelp help;
        FocusCodes codes{c.field1, c.field2, c.command};
        // As the table shows, a field code is looked up only on its own page, while a command code
        // answers on either page. Command 6, which has no topic, gives no window.
        const HelpAnswer a = help.press(HelpTrigger::Key, codes, c.page);
        EXPECT_EQ(a.show, c.show) << c.field1 << "/" << c.field2 << "/" << c.command;
        EXPECT_EQ(firstLine(a.text), c.title) << c.field1 << "/" << c.field2 << "/" << c.command;
        // The key leaves the codes as they are.
        EXPECT_EQ(codes.currentField1, c.field1);
        EXPECT_EQ(codes.currentField2, c.field2);
        EXPECT_EQ(codes.currentCommand, c.command);
    }
}

TEST(MainHelp, ButtonAgainstKey) {
    MainHelp help;
    FocusCodes codes{34, -1, -1};
    // F1 twice in the same field: the same topic both times.
    EXPECT_EQ(firstLine(help.press(HelpTrigger::Key, codes, 0).text), "Code");
    EXPECT_EQ(firstLine(help.press(HelpTrigger::Key, codes, 0).text), "Code");
    // A click right after the focus moved onto the button answers for the field left ...
    help.buttonFocusIn();
    help.timerTick();
    const HelpAnswer a = help.press(HelpTrigger::Button, codes, 0);
    EXPECT_TRUE(a.show);
    EXPECT_EQ(firstLine(a.text), "Code");
    // Answering a button press stops the focus timer.
    EXPECT_FALSE(help.timerRunning());
    // ... and clears the codes: nothing more until another field is entered.
    EXPECT_EQ(codes.currentField1, -1);
    EXPECT_EQ(codes.currentField2, -1);
    EXPECT_EQ(codes.currentCommand, -1);
    // With all three codes back at -1, even a key press finds nothing to show.
    EXPECT_FALSE(help.press(HelpTrigger::Key, codes, 0).show);
}

TEST(MainHelp, FocusTicks) {
    MainHelp help;
    // A tick while the timer is stopped leaves the count at zero, so stray ticks before
    // buttonFocusIn do not add up.
    help.timerTick(); // stopped: no count
    EXPECT_EQ(help.focusTicks(), 0);
    help.buttonFocusIn();
    EXPECT_TRUE(help.timerRunning());
    help.timerTick();
    help.timerTick();
    help.timerTick();
    EXPECT_EQ(help.focusTicks(), 3);
    // Leaving the button stops the timer and resets the count, so the next buttonFocusIn counts
    // from zero again.
    help.buttonFocusOut();
    EXPECT_FALSE(help.timerRunning());
    EXPECT_EQ(help.focusTicks(), 0);

    // Two ticks (about 400 ms) on the button: the field left no longer counts, even for F1.
    help.buttonFocusIn();
    help.timerTick();
    help.timerTick();
    FocusCodes codes{4, 1, -1};
    // After two ticks the key press gets no window. It also clears the codes, stops the timer and
    // resets the count, the same as a late button press. After one tick, as in ButtonAgainstKey,
    // the field still answered.
    EXPECT_FALSE(help.press(HelpTrigger::Key, codes, 0).show);
    EXPECT_EQ(codes.currentField1, -1);
    EXPECT_EQ(codes.currentField2, -1);
    EXPECT_FALSE(help.timerRunning());
    EXPECT_EQ(help.focusTicks(), 0);
    // Each tick stands for this interval, so the two ticks above are about 400 ms.
    EXPECT_EQ(MainHelp::kTimerIntervalMs, 200);
}

TEST(MainHelp, RefreshSetsTheFirstFieldOfThePage) {
    // After a refresh of the address page the first field's code is 2, whose topic is titled
    // "Frequency". The standard page instead sets field2 to 1, titled "[ ] Out of Range
    // Indicator".
    const FocusCodes address = focusCodesAfterRefresh(kAddressPage);
    EXPECT_EQ(address.currentField1, 2);
    EXPECT_EQ(address.currentField2, -1);
    EXPECT_EQ(address.currentCommand, -1);
    const FocusCodes standard = focusCodesAfterRefresh(kStandardPage);
    EXPECT_EQ(standard.currentField1, -1);
    EXPECT_EQ(standard.currentField2, 1);
    EXPECT_EQ(standard.currentCommand, -1);
}

// The main window's focus codes come from the editor model.
struct Window {
    CodeplugImage image = defaultCodeplug();
    EditorState state;
    RecordingPrompter prompter;
    EditorModel model{image, state, prompter};
    MainHelp help;

    // Refreshing page 0 gives the window the focus codes a freshly shown first page has before any
    // control is entered.
    Window() { model.refreshPage(0); }
    HelpAnswer press(HelpTrigger trigger) {
        // The editor state's three focus fields and its active page are passed for each press, so
        // whatever the model last set is what MainHelp reads.
        return help.press(trigger, state.currentField1, state.currentField2, state.currentCommand,
                          state.activePage);
    }
};

TEST(MainHelp, FromTheEditorFocus) {
    {
        // F1 in edtCodeC shows "Code"; Tab onto "F1 Help" and half a second later nothing.
        Window w;
        // Entering the edit control sets the focus to Address topic 4, as the comparison with
        // findHelpTopic below confirms.
        w.model.enter("edtCodeC");
        const HelpAnswer a = w.press(HelpTrigger::Key);
        EXPECT_TRUE(a.show);
        EXPECT_EQ(a.text, helpText(findHelpTopic(HelpPage::Address, 4)->lines));
        EXPECT_EQ(firstLine(a.text), "Code");
        w.model.leave("edtCodeC");
        w.help.buttonFocusIn();
        // With a 200 ms interval the loop ticks at 200 and 400 and stops before 600, two ticks in
        // all. That is the count FocusTicks showed to be too late.
        for (int ms = MainHelp::kTimerIntervalMs; ms <= 500; ms += MainHelp::kTimerIntervalMs)
            w.help.timerTick();
        EXPECT_FALSE(w.press(HelpTrigger::Button).show);
        // The late button press opens no message box through the prompter either.
        EXPECT_TRUE(w.prompter.boxes.empty());
    }
    {
        // F1 on a Voice box: an empty window.
        Window w;
        // The Voice box has a focus code but no text, so the window opens and stays empty.
        w.model.enter("chkVoice1");
        const HelpAnswer a = w.press(HelpTrigger::Key);
        EXPECT_TRUE(a.show);
        EXPECT_EQ(a.text, "");
    }
    {
        // A page switch, then F1: the page's first topic.
        Window w;
        w.model.enter("edtCodeC");
        w.model.leave("edtCodeC");
        // Switching pages after leaving the field gives the new page's first-field code, matching
        // the codes checked in RefreshSetsTheFirstFieldOfThePage.
        w.model.setPage(1);
        EXPECT_EQ(firstLine(w.press(HelpTrigger::Key).text), "[ ] Out of Range Indicator");
        w.model.setPage(0);
        EXPECT_EQ(firstLine(w.press(HelpTrigger::Key).text), "Frequency");
    }
}

} // namespace
