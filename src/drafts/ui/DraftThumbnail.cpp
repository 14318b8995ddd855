#include "drafts/ui/DraftThumbnail.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

#include "support/Files.h"
#include "support/System.h"

namespace vorlane {
namespace {

// A complete JPEG ends with the end-of-image marker, possibly followed by a little padding.
// Inside compressed data a 0xFF byte is always followed by 0x00 or a restart marker, so an
// FF D9 after the last start-of-scan marker (an embedded preview's come before it) near the
// end means the file was not cut off.
bool EndsWithEndOfImage(const QByteArray& bytes) {
    constexpr qsizetype kTail = 4096;
    const qsizetype lastScan = bytes.lastIndexOf(QByteArrayLiteral("\xFF\xDA"));
    if (lastScan < 0) {
        return false;
    }
    const qsizetype from = std::max<qsizetype>(lastScan, bytes.size() - kTail);
    return bytes.indexOf(QByteArrayLiteral("\xFF\xD9"), from) > lastScan;
}

} // namespace

QImage DecodeCover(const std::string& path, QSize size) {
    // Only a regular file: a pipe or device under the cover's name would block the read.
    const auto status = sys::StatusOf(NativePath(path));
    if (!status || status->kind != sys::EntryKind::File || status->size == 0 ||
        status->size > static_cast<std::uint64_t>(kMaxCoverBytes)) {
        return {};
    }
    QFile file(QString::fromUtf8(NativePath(path)));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = file.read(kMaxCoverBytes + 1);
    if (bytes.size() > kMaxCoverBytes || !bytes.startsWith("\xFF\xD8\xFF") ||
        !EndsWithEndOfImage(bytes)) {
        return {};
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (!full.isValid() || full.width() > kMaxCoverSide || full.height() > kMaxCoverSide) {
        return {};
    }
    reader.setScaledSize(size);
    QImage image;
    if (!reader.read(&image)) {
        return {};
    }
    return image;
}

QImage ComposeThumbnail(const QImage& cover, bool hasTexts) {
    QImage thumbnail(kThumbnailSize, kThumbnailSize, QImage::Format_RGB32);
    thumbnail.fill(hasTexts ? kTextMarkColour : QColor(Qt::black));
    QPainter painter(&thumbnail);
    if (!cover.isNull()) {
        const int inner = kThumbnailSize - 2 * kThumbnailFrame;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(kThumbnailFrame, kThumbnailFrame, inner, inner), cover);
    }
    if (hasTexts) {
        painter.fillRect(0, 0, kThumbnailMark, kThumbnailMark, kTextMarkColour);
    }
    painter.end();
    return thumbnail;
}

} // namespace vorlane
