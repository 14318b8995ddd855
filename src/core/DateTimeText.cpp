/*
 * Builds the text from the largest unit down and returns as soon as the remaining units are all
 * zero.
 */
#include "core/DateTimeText.h"

#include "support/System.h"

namespace vorlane {

std::string DateTimeText(const std::tm& when) {
    // tm_year counts from 1900 and tm_mon from 0: 122 and 3 give 2022年4月.
    std::string text = std::to_string(when.tm_year + 1900) + "年" +
                       std::to_string(when.tm_mon + 1) + "月" + std::to_string(when.tm_mday) + "日";
    if (when.tm_hour == 0 && when.tm_min == 0 && when.tm_sec == 0) {
        return text;
    }
    text += std::to_string(when.tm_hour) + "时";
    // Zero minutes stay when seconds follow: 10:00:05 gives 10时0分5秒.
    if (when.tm_min == 0 && when.tm_sec == 0) {
        return text;
    }
    text += std::to_string(when.tm_min) + "分";
    if (when.tm_sec != 0) {
        text += std::to_string(when.tm_sec) + "秒";
    }
    return text;
}

std::string DateTimeTextNow() {
    const std::time_t now = std::time(nullptr);
    return DateTimeText(sys::LocalTime(now));
}

} // namespace vorlane
