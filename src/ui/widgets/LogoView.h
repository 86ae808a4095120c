#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "ui/resources/Resources.h"

namespace vendlore {

// Shows a themed image scaled to fit inside its area, aspect ratio kept, centred.
class LogoView : public QWidget {
    Q_OBJECT

public:
    LogoView(const ThemedResource& resource, QSize minimum, QWidget* parent = nullptr);

    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reload();

    const ThemedResource& resource_;
    QString loadedName_;
    QImage image_;    // as decoded, shared with the decode's other users; empty until then
    QPixmap scaled_;  // scaling is costly; redo it only on resize
};

}  // namespace vendlore
