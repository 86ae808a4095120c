// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QString;

namespace vendlore {

// Gives the application its display name for assistive technology, and leaves Qt's own display
// name unset: Qt's window-system plugins append that name to every window title that does not
// already end with it ("Appearance — Vendlore"), and every title is to read exactly as set.
void NameApplication(const QString& displayName);

}  // namespace vendlore
