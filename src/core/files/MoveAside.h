// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

// Keeps a damaged file beside where it was, under a name that sorts by the time of the damage
// (local time) and never replaces an earlier one: "<path>.damaged-20261216-071502", then
// "...-2". The `companions` of the file ("-wal" for "<path>-wal") go along with it when they
// exist. A link is moved as the link. Returns the new name.
Result<std::string> MoveAside(const std::string& path, std::time_t when,
                              std::initializer_list<std::string_view> companions = {});

}  // namespace vendlore
