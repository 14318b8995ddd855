#pragma once

#include <ctime>
#include <string>

namespace vorlane {

// The date and time as the run log and timed-save reports show it: 2022年4月20日10时5分3秒,
// with the time cut to its shortest form (10时5分, 10时) and left out at midnight.
std::string DateTimeText(const std::tm& when);

// DateTimeText of the local time now.
std::string DateTimeTextNow();

} // namespace vorlane
