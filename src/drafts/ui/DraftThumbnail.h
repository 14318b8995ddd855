#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include <string>

namespace vorlane {

// The thumbnails of the draft table: 96 by 96, a 3-pixel frame around the cover, black, or
// blue with a blue square over the top-left corner when the draft has text materials.
inline constexpr int kThumbnailSize = 96;
inline constexpr int kThumbnailFrame = 3;
inline constexpr int kThumbnailMark = 8;
inline const QColor kTextMarkColour{3, 184, 252};

// Covers larger than this are not read (JianYing's are a few hundred kilobytes).
inline constexpr qint64 kMaxCoverBytes = 32 * 1024 * 1024;
// Nor covers of more pixels than this each way.
inline constexpr int kMaxCoverSide = 16384;

// Decodes a JPEG cover at the thumbnail's inner size (the decoder scales while decoding, so a
// large cover costs little). A missing, truncated, oversized or non-JPEG file, or anything
// that is not a regular file, gives a null image.
QImage DecodeCover(const std::string& path, QSize size = {kThumbnailSize - 2 * kThumbnailFrame,
                                                          kThumbnailSize - 2 * kThumbnailFrame});

// The thumbnail of one draft: the background, the cover scaled into the frame when there is
// one, and the text-material mark.
QImage ComposeThumbnail(const QImage& cover, bool hasTexts);

} // namespace vorlane
