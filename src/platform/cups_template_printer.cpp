// The job asks for the paper as its media (by its PWG name, so any IPP
// printer knows it) and for print-scaling=none, so that neither CUPS nor the
// printer fits the page to the sheet: the template must come out full size.
#include "platform/cups_template_printer.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velquarin {

namespace {

Failure cupsFailure(const std::string& what) { return Failure{"--print: " + what + ": " + cupsLastErrorString()}; }

// The PWG media name of a paper, in hundredths of a millimetre.
std::string mediaName(const design::Paper& paper) {
  const int width = static_cast<int>(std::lround(paper.width_mm * 100.0));
  const int length = static_cast<int>(std::lround(paper.height_mm * 100.0));
  if (const pwg_media_t* media = pwgMediaForSize(width, length); media && media->pwg) return media->pwg;
  char name[128];
  pwgFormatSizeName(name, sizeof name, "custom", "template", width, length, nullptr);
  return name;
}

}  // namespace

Status CupsTemplatePrinter::printPdf(const std::string& destination, std::string_view pdf, const design::Paper& paper,
                                     const std::string& title) {
  std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, destination.empty() ? nullptr : destination.c_str(), nullptr),
      [](cups_dest_t* d) { cupsFreeDests(1, d); });
  if (!dest) {
    return Failure{destination.empty() ? "--print: there is no default CUPS printer (name one with --print cups:NAME)"
                                       : "--print: there is no CUPS printer named '" + destination + "'"};
  }
  std::unique_ptr<cups_dinfo_t, void (*)(cups_dinfo_t*)> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()),
                                                             cupsFreeDestInfo);
  if (!info) return cupsFailure("cannot reach the printer " + std::string(dest->name));

  cups_option_t* options = nullptr;
  int count = 0;
  const std::string media = mediaName(paper);
  count = cupsAddOption("media", media.c_str(), count, &options);
  count = cupsAddOption("print-scaling", "none", count, &options);
  const auto freeOptions = [&] { cupsFreeOptions(count, options); };

  int job = 0;
  if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), &job, title.c_str(), count, options) !=
      IPP_STATUS_OK) {
    freeOptions();
    return cupsFailure("the printer " + std::string(dest->name) + " refused the job");
  }
  if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                            1) != HTTP_STATUS_CONTINUE) {
    freeOptions();
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), job);
    return cupsFailure("cannot send the template to " + std::string(dest->name));
  }
  freeOptions();
  constexpr size_t kChunk = 64 * 1024;
  for (size_t at = 0; at < pdf.size(); at += kChunk) {
    const size_t length = std::min(kChunk, pdf.size() - at);
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data() + at, length) != HTTP_STATUS_CONTINUE) {
      cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get());
      cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), job);
      return cupsFailure("sending the template to " + std::string(dest->name) + " failed");
    }
  }
  if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get()) != IPP_STATUS_OK) {
    return cupsFailure("the printer " + std::string(dest->name) + " did not take the template");
  }
  return Done{};
}

}  // namespace velquarin
