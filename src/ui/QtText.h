#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vorlane {

// The engine's texts are UTF-8 std::string; Qt's are QString.
inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

} // namespace vorlane
