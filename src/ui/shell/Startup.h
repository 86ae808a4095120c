#pragma once

#include "core/release/ReleaseInfo.h"

class QWidget;

namespace vendlore {

// Asks the service for a newer version and for its message, and shows a notice over the
// window for each that brings news; the message notice comes last, on top.
void AnnounceNews(QWidget* window, const ReleaseOptions& release);

}  // namespace vendlore
