// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

#include "support/TlsTestServer.h"

namespace vendlore::test {

// One receipt whose item names the mail (Ropea for a.txt), so each request tells which mail it
// carried.
inline std::string TaggedMail(std::string_view tag, std::string_view postscript = "") {
    return "Your vendor sold Details:\n Rope" + std::string(tag) +
           " x3\n Price: 1,200 gold\n Vendor Location: Dock\n Sold by: Ann\n Bought by: Ben\n"
           " Date: 2024-05-06\n" +
           std::string(postscript);
}

// The tag of the mail an upload carried, read back from its body.
inline std::string MailTag(const RecordedRequest& request) {
    constexpr std::string_view marker = "\"item\": \"Rope";
    const size_t at = request.body.find(marker);
    if (at == std::string::npos) {
        return "(no receipt)";
    }
    const size_t start = at + marker.size();
    return request.body.substr(start, request.body.find('"', start) - start);
}

}  // namespace vendlore::test
