// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/receipts/ReceiptParser.h"
#include "core/receipts/Receipts.h"

namespace vendlore {

// The upload document's exact bytes: indented by two spaces per level, one member per line,
// no final line feed; an absent list is written as null. The string is allocated once, at
// its final size.
std::string EncodeUploadDocument(const Receipts& rs);
// With the receipts of a mail (none: null). `written` is told each receipt's block once the
// receipt is in the document, so the caller may let go of the mail behind it.
std::string EncodeUploadDocument(const MailReceipts& receipts,
                                 const std::function<void(std::string_view block)>& written = {});

// The same bytes, handed to `write` in pieces, so a large document never has to be held whole.
void StreamUploadDocument(const Receipts& rs, const std::function<void(std::string_view)>& write);

// The document of a mail's receipts, written in pieces as they are found: neither the
// receipts nor the document are ever held whole.
void StreamUploadDocumentOfMail(std::string_view mail,
                                const std::function<void(std::string_view)>& write);

}  // namespace vendlore
