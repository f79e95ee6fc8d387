// libcups, loaded with dlopen the first time a CUPS job is opened rather than
// linked: libcups and the score of libraries it pulls in cost every start-up,
// and only a run that prints through CUPS needs them. The functions the
// program calls, under their libcups names without the "cups" prefix (the
// pwg, ipp and http ones keep theirs).
#pragma once

#include <cups/cups.h>  // the types and constants; no function of it is linked
#include <cups/pwg.h>

#include "result.h"

namespace velquarin {

struct CupsLibrary {
  decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
  decltype(&::cupsFreeDests) freeDests = nullptr;
  decltype(&::cupsGetOption) getOption = nullptr;
  decltype(&::cupsCopyDestInfo) copyDestInfo = nullptr;
  decltype(&::cupsFreeDestInfo) freeDestInfo = nullptr;
  decltype(&::cupsCreateDestJob) createDestJob = nullptr;
  decltype(&::cupsStartDestDocument) startDestDocument = nullptr;
  decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&::cupsFinishDestDocument) finishDestDocument = nullptr;
  decltype(&::cupsCancelDestJob) cancelDestJob = nullptr;
  decltype(&::cupsLastError) lastError = nullptr;
  decltype(&::cupsLastErrorString) lastErrorString = nullptr;
  decltype(&::cupsAddOption) addOption = nullptr;
  decltype(&::cupsFreeOptions) freeOptions = nullptr;
  decltype(&::cupsGetDests2) getDests2 = nullptr;
  decltype(&::cupsGetDest) getDest = nullptr;
  decltype(&::cupsCopyDest) copyDest = nullptr;
  // To tell a missing server from a missing printer, with a time limit.
  decltype(&::cupsServer) server = nullptr;
  decltype(&::cupsEncryption) encryption = nullptr;
  decltype(&::ippPort) ippPort = nullptr;
  decltype(&::httpConnect2) httpConnect2 = nullptr;
  decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
  decltype(&::httpClose) httpClose = nullptr;
  // To ask the scheduler what it holds of a job.
  decltype(&::cupsDoRequest) doRequest = nullptr;
  decltype(&::ippNewRequest) ippNewRequest = nullptr;
  decltype(&::ippAddString) ippAddString = nullptr;
  decltype(&::ippAddStrings) ippAddStrings = nullptr;
  decltype(&::ippAddInteger) ippAddInteger = nullptr;
  decltype(&::ippFindAttribute) ippFindAttribute = nullptr;
  decltype(&::ippGetInteger) ippGetInteger = nullptr;
  decltype(&::ippDelete) ippDelete = nullptr;
  decltype(&::pwgMediaForSize) pwgMediaForSize = nullptr;
  decltype(&::pwgFormatSizeName) pwgFormatSizeName = nullptr;
};

// The library, loaded at the first call and kept for the rest of the process;
// a failure naming libcups and the loader's reason when it cannot be loaded.
Result<const CupsLibrary*> cupsLibrary();

}  // namespace velquarin
