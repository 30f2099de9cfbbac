/*
 * Builds the product icon from the compiled-in PNG images, one pixmap per image that decodes, and
 * sets it as the application-wide window icon.
 */
#include "ui/product_icon.h"

#include <QApplication>
#include <QPixmap>

#include "ui/product_icon_images.h"

namespace kestrum::ui {

QIcon ProductIcon() {
    QIcon icon;
    for (const auto image : ProductIconImages()) {
        QPixmap pixmap;
        if (pixmap.loadFromData(image.data(), static_cast<uint>(image.size()), "PNG")) {
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

void UseProductIcon() {
    QApplication::setWindowIcon(ProductIcon());
}

} // namespace kestrum::ui
