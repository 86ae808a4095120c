// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>

#include "core/upload/MailFolder.h"

namespace vendlore {
namespace {

// Checks the way between a folder the user chose and the mail folder. DataPathFor cuts the mail
// sub-path, or its leading parts, off the end, MailDirFor appends it in full and makes a file URL,
// and SaveRefuses turns down text that begins with "file".
const std::string kSub(kMailSubPath);

// Parts count only when they run from the first one on, match whole names in the same letter case
// and follow a separator. So "/Portalarium" leaves an empty path, while a bare "Portalarium" stays
// as it is.
TEST(MailFolder, DataPathOfAChosenFolderDropsTheSubPathOrItsFirstParts) {
    const struct {
        const char* name;
        std::string chosen;
        std::string dataPath;
    } rows[] = {
        {"the mail folder itself", "/g/Data" + kSub, "/g/Data"},
        {"its first two parts", "/g/Data/Portalarium/Shroud of the Avatar", "/g/Data"},
        {"its first part", "/g/Data/Portalarium", "/g/Data"},
        {"the data path itself", "/g/Data", "/g/Data"},
        {"trailing separators dropped", "/g/Data/Portalarium//", "/g/Data"},
        {"Windows separators", "C:\\Users\\u\\AppData\\Portalarium\\Shroud of the Avatar",
         "C:\\Users\\u\\AppData"},
        {"mixed separators", "C:/Data\\Portalarium/Shroud of the Avatar\\DiscardedMail", "C:/Data"},
        {"at the root", "/Portalarium", ""},
        {"only the last part", "/g/Data/DiscardedMail", "/g/Data/DiscardedMail"},
        {"the last two parts", "/g/Shroud of the Avatar/DiscardedMail",
         "/g/Shroud of the Avatar/DiscardedMail"},
        {"part of a name", "/g/MyPortalarium", "/g/MyPortalarium"},
        {"another letter case", "/g/portalarium", "/g/portalarium"},
        {"a bare name", "Portalarium", "Portalarium"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DataPathFor(row.chosen), row.dataPath) << row.name;
    }
}

TEST(MailFolder, TheDataPathOfAChosenMailFolderLeadsBackToIt) {
    // Both elements must be std::string, or the braced list would have no single type to deduce.
    for (const std::string& folder : {"/g/Data" + kSub, std::string("/g/Data/Portalarium")}) {
        EXPECT_EQ(MailDirFor(DataPathFor(folder)), "file:///g/Data" + kSub) << folder;
    }
}

// Four lower-case letters at the very start are enough, so "files/data" is refused although it is
// no URL.
TEST(MailFolder, SaveRefusesOnlyTextBeginningWithLowerCaseFile) {
    EXPECT_TRUE(SaveRefuses("file:///data" + kSub));
    EXPECT_TRUE(SaveRefuses("files/data"));
    EXPECT_FALSE(SaveRefuses("File Data"));
    EXPECT_FALSE(SaveRefuses(" file/data"));
    EXPECT_FALSE(SaveRefuses(""));
}

}  // namespace
}  // namespace vendlore
