#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "support/ReportSink.h"

namespace vorlane::test {

// Overwrites report from workers; outcomes and progress steps are kept apart, in order.
using OverwriteReports = RecordingReportSink;

} // namespace vorlane::test
