// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace vendlore::test {

// How far two images of one size differ in their colour and alpha channels, 0 to 255: on
// average over every channel of every pixel, and at the most in one channel.
struct ImageDifference {
    double mean = 0;
    int largest = 0;
};

inline ImageDifference CompareImages(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    ImageDifference difference;
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            for (const int channel : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                                      qAlpha(p) - qAlpha(q)}) {
                sum += std::abs(channel);
                difference.largest = std::max(difference.largest, std::abs(channel));
            }
        }
    }
    difference.mean = sum / (4.0 * left.width() * left.height());
    return difference;
}

}  // namespace vendlore::test
