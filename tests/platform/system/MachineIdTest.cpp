// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/system/MachineId.h"

namespace vendlore {
namespace {

// Shaped like the output of "ioreg -rd1 -c IOPlatformExpertDevice".
constexpr std::string_view kIoregSample =
    "+-o Mac  <class IOPlatformExpertDevice, id 0x100000110, registered, matched, active, busy 0 "
    "(164 ms), retain 37>\n"
    "    {\n"
    "      \"IOPolledInterface\" = \"AppleARMWatchdogTimerHibernateHandler is not serializable\"\n"
    "      \"IOPlatformSerialNumber\" = \"C02XK0AAJGH6\"\n"
    "      \"IOPlatformUUID\" = \"3F2504E0-4F89-11D3-9A0C-0305E82C3301\"\n"
    "      \"model\" = <\"MacBookPro18,3\">\n"
    "    }\n";

// The odd rows pin the edges of the parsing. With "ABC""" the whole run of closing quotes goes,
// not just one, and blanks, tabs and carriage returns inside the quotes are trimmed. In the row
// with three lines the first holds a second equals sign and so does not qualify; the next one
// gives SECOND, and THIRD comes too late to count.
TEST(MachineId, ReadsThePlatformUuidFromIoregOutput) {
    const struct {
        std::string name;
        std::string output;
        std::string uuid;
    } cases[] = {
        {"typical", std::string(kIoregSample), "3F2504E0-4F89-11D3-9A0C-0305E82C3301"},
        {"several quotes at the end", "\"IOPlatformUUID\" = \"ABC\"\"\"\n", "ABC"},
        {"white space around the value", "\"IOPlatformUUID\" = \" \tABC \r\"\n", "ABC"},
        {"first qualifying line wins",
         "\"IOPlatformUUID\" = \"A\" = \"B\"\n\"IOPlatformUUID\" = \"SECOND\"\n\"IOPlatformUUID\" "
         "= \"THIRD\"\n",
         "SECOND"},
        {"no final line feed", "\"IOPlatformUUID\" = \"LAST\"", "LAST"},
    };
    for (const auto& c : cases) {
        const Result<std::string> uuid = ParseIoregOutput(c.output);
        // ASSERT rather than EXPECT, since the next line dereferences the result, which holds a
        // value only on success.
        ASSERT_TRUE(uuid.ok()) << c.name;
        EXPECT_EQ(*uuid, c.uuid) << c.name;
    }
}

// Three ways to find nothing: empty output, a line with another key, and the right key without its
// quotes.
TEST(MachineId, IoregOutputWithoutTheUuidIsAnError) {
    for (const std::string& output :
         {std::string(""), std::string("\"IOPlatformSerialNumber\" = \"X\"\n"),
          std::string("IOPlatformUUID = ABC\n")}) {
        const Result<std::string> uuid = ParseIoregOutput(output);
        ASSERT_FALSE(uuid.ok()) << output;
        // The error quotes the output in full after a line feed, so for empty output the text ends
        // with that line feed.
        EXPECT_EQ(uuid.error().text,
                  "Failed to extract 'IOPlatformUUID' value from `ioreg` output.\n" + output);
    }
}

// The expected digests also fix the order of the arguments: the machine id is the key and the
// application id the message. Swapped, they would give other values.
TEST(MachineId, ClientIdentifierIsTheHexHmacOfTheAppIdKeyedByTheMachineId) {
    // Published HMAC-SHA256 values (RFC 4231 case 2, and the well-known fox sentence).
    EXPECT_EQ(ClientIdentifier("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(ClientIdentifier("key", "The quick brown fox jumps over the lazy dog"),
              "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
    // An HMAC-SHA256 is 32 bytes, hence 64 hex digits, even when key and message are both empty.
    EXPECT_EQ(ClientIdentifier("", "").size(), 64u);
}

#if defined(__linux__)
TEST(MachineId, OnLinuxIsTheSystemdMachineId) {
    std::ifstream file("/etc/machine-id");
    if (!file) {
        GTEST_SKIP() << "this system has no /etc/machine-id";
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string expected = text.str();
    // Cuts the trailing blanks and line feeds: for "ab\n" the last other character is at 1, so
    // erasing starts at 2. If there is none, npos + 1 wraps to 0 and the text becomes empty.
    expected.erase(expected.find_last_not_of(" \n") + 1);
    const Result<std::string> id = ReadMachineId();
    ASSERT_TRUE(id.ok()) << id.error().text;
    EXPECT_EQ(*id, expected);
}
#endif

}  // namespace
}  // namespace vendlore
