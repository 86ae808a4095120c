// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QWidget>

namespace vendlore {

// Shows an image as large as its area allows, whole, aspect ratio kept and centred; the area
// asks for the image's size and takes down to a third of it.
class PreviewImage : public QWidget {
    Q_OBJECT

public:
    explicit PreviewImage(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    void setImage(QImage image);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace vendlore
