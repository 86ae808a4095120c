// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace vendlore {

// The game keeps its discarded mails at this fixed place below its data path.
inline constexpr std::string_view kMailSubPath = "/Portalarium/Shroud of the Avatar/DiscardedMail";

// The MailDir value "Save" stores for a data path typed as it is: "file://", the path and the
// sub-path, with every backslash turned into "/". Nothing is trimmed or encoded.
std::string MailDirFor(std::string_view dataPath);

// "Save" refuses a text that begins with "file" (the stored value shown again, for one).
bool SaveRefuses(std::string_view typed);

// The data path for a folder the user picked: when the folder is the mail folder itself or one
// of the folders on the way to it (it ends with the sub-path, or with its first one or two
// parts), the folder above those parts; any other folder as it is. Either separator counts, and
// trailing separators are dropped.
std::string DataPathFor(std::string_view chosenFolder);

}  // namespace vendlore
