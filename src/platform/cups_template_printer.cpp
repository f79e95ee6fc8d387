// The job asks for the paper as its media (by its PWG name, so any IPP
// printer knows it) and for print-scaling=none, so that neither CUPS nor the
// printer fits the page to the sheet: the template must come out full size.
#include "platform/cups_template_printer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/cups_library.h"

namespace velquarin {

namespace {

Failure cupsFailure(const CupsLibrary& cups, const std::string& what) {
  return Failure{"--print: " + what + ": " + cups.lastErrorString()};
}

// The PWG media name of a paper, in hundredths of a millimetre.
std::string mediaName(const CupsLibrary& cups, const design::Paper& paper) {
  const int width = static_cast<int>(std::lround(paper.width_mm * 100.0));
  const int length = static_cast<int>(std::lround(paper.height_mm * 100.0));
  if (const pwg_media_t* media = cups.pwgMediaForSize(width, length); media && media->pwg) return media->pwg;
  char name[128];
  cups.pwgFormatSizeName(name, sizeof name, "custom", "template", width, length, nullptr);
  return name;
}

}  // namespace

Status CupsTemplatePrinter::printPdf(const std::string& destination, std::string_view pdf, const design::Paper& paper,
                                     const std::string& title) {
  // libcups is loaded now, the first time anything is printed through it.
  const auto library = cupsLibrary();
  if (!library) return Failure{"--print: " + library.error()};
  const CupsLibrary& cups = **library;
  std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
      cups.getNamedDest(CUPS_HTTP_DEFAULT, destination.empty() ? nullptr : destination.c_str(), nullptr),
      [](cups_dest_t* d) { cupsLibrary().value()->freeDests(1, d); });
  if (!dest) {
    // CUPS says the same whether the printer is missing or the server is.
    if (http_t* http = cups.httpConnect2(cups.server(), cups.ippPort(), nullptr, AF_UNSPEC, cups.encryption(), 1, 5000,
                                         nullptr)) {
      cups.httpClose(http);
    } else {
      return Failure{"--print: cannot reach the CUPS server at " + std::string(cups.server())};
    }
    return Failure{destination.empty() ? "--print: there is no default CUPS printer (name one with --print cups:NAME)"
                                       : "--print: there is no CUPS printer named '" + destination + "'"};
  }
  std::unique_ptr<cups_dinfo_t, void (*)(cups_dinfo_t*)> info(cups.copyDestInfo(CUPS_HTTP_DEFAULT, dest.get()),
                                                             cups.freeDestInfo);
  if (!info) return cupsFailure(cups, "cannot reach the printer " + std::string(dest->name));

  cups_option_t* options = nullptr;
  int count = 0;
  const std::string media = mediaName(cups, paper);
  count = cups.addOption("media", media.c_str(), count, &options);
  count = cups.addOption("print-scaling", "none", count, &options);
  const auto freeOptions = [&] { cups.freeOptions(count, options); };

  int job = 0;
  if (cups.createDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), &job, title.c_str(), count, options) !=
      IPP_STATUS_OK) {
    freeOptions();
    return cupsFailure(cups, "the printer " + std::string(dest->name) + " refused the job");
  }
  if (cups.startDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                            1) != HTTP_STATUS_CONTINUE) {
    freeOptions();
    cups.cancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), job);
    return cupsFailure(cups, "cannot send the template to " + std::string(dest->name));
  }
  freeOptions();
  constexpr size_t kChunk = 64 * 1024;
  for (size_t at = 0; at < pdf.size(); at += kChunk) {
    const size_t length = std::min(kChunk, pdf.size() - at);
    if (cups.writeRequestData(CUPS_HTTP_DEFAULT, pdf.data() + at, length) != HTTP_STATUS_CONTINUE) {
      cups.finishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get());
      cups.cancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), job);
      return cupsFailure(cups, "sending the template to " + std::string(dest->name) + " failed");
    }
  }
  if (cups.finishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get()) != IPP_STATUS_OK) {
    return cupsFailure(cups, "the printer " + std::string(dest->name) + " did not take the template");
  }
  return Done{};
}

}  // namespace velquarin
