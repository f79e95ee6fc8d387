// libpng, loaded the first time a snapshot is written rather than linked:
// only --dump writes PNGs, and a headless run without it and the design
// command need nothing of it (see on_demand.h).
#include <png.h>

#include <cstdlib>

#include "on_demand/libraries.h"
#include "on_demand/on_demand.h"

namespace {
// This has to stand above the listings: objects in one unit are constructed from top to bottom,
// and each listing adds its entry to the function list held here.
velquarin::on_demand::Library libpng{"libpng16.so.16", "writes the snapshots' pictures"};
}  // namespace

// The first call opens libpng and fills in the address behind each definition below. A later call
// gives back the stored outcome, even a failure, without trying again. After a failure the
// addresses stay null, so a png call made anyway ends in abort().
velquarin::Status velquarin::on_demand::loadPng() { return load(libpng); }

// Fixes the library argument for the list below. For png_get_io_ptr it yields the pointer
// png_get_io_ptr_found, the object png_get_io_ptr_listing that registers it, and the function
// itself, which calls through that pointer.
#define VELQUARIN_PNG(result, name, parameters, arguments) \
  VELQUARIN_ON_DEMAND(libpng, result, name, parameters, arguments)

// The parameters must match png.h exactly, and the last list must repeat their names in the same
// order, since it becomes the argument list of the forwarded call.
VELQUARIN_PNG(png_structp, png_create_write_struct, (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn), (user_png_ver, error_ptr, error_fn, warn_fn))
VELQUARIN_PNG(png_structp, png_create_write_struct_2, (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn, png_voidp mem_ptr, png_malloc_ptr malloc_fn, png_free_ptr free_fn), (user_png_ver, error_ptr, error_fn, warn_fn, mem_ptr, malloc_fn, free_fn))
VELQUARIN_PNG(png_voidp, png_get_mem_ptr, (png_const_structrp png_ptr), (png_ptr))
VELQUARIN_PNG(void, png_set_compression_level, (png_structrp png_ptr, int level), (png_ptr, level))
VELQUARIN_PNG(png_infop, png_create_info_struct, (png_const_structrp png_ptr), (png_ptr))
VELQUARIN_PNG(void, png_destroy_write_struct, (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr), (png_ptr_ptr, info_ptr_ptr))
VELQUARIN_PNG(jmp_buf *, png_set_longjmp_fn, (png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size), (png_ptr, longjmp_fn, jmp_buf_size))
VELQUARIN_PNG(png_voidp, png_get_io_ptr, (png_const_structrp png_ptr), (png_ptr))
VELQUARIN_PNG(png_voidp, png_get_error_ptr, (png_const_structrp png_ptr), (png_ptr))
VELQUARIN_PNG(void, png_set_write_fn, (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr write_data_fn, png_flush_ptr output_flush_fn), (png_ptr, io_ptr, write_data_fn, output_flush_fn))
VELQUARIN_PNG(void, png_set_IHDR, (png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height, int bit_depth, int color_type, int interlace_method, int compression_method, int filter_method), (png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method, compression_method, filter_method))
VELQUARIN_PNG(void, png_set_PLTE, (png_structrp png_ptr, png_inforp info_ptr, png_const_colorp palette, int num_palette), (png_ptr, info_ptr, palette, num_palette))
VELQUARIN_PNG(void, png_set_filter, (png_structrp png_ptr, int method, int filters), (png_ptr, method, filters))
VELQUARIN_PNG(void, png_set_check_for_invalid_index, (png_structrp png_ptr, int allowed), (png_ptr, allowed))
VELQUARIN_PNG(void, png_set_compression_strategy, (png_structrp png_ptr, int strategy), (png_ptr, strategy))
VELQUARIN_PNG(void, png_write_info, (png_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
VELQUARIN_PNG(void, png_write_image, (png_structrp png_ptr, png_bytepp image), (png_ptr, image))
VELQUARIN_PNG(void, png_write_end, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))

// It never returns: the library's own jumps back to the caller's setjmp.
namespace {
// Written out by hand because the macro's body is a return statement, which does not suit a
// function that must not return.
void* png_longjmp_found = nullptr;
// The name is typed as a string here, so the compiler cannot check it: a misspelling would make
// loadPng() fail for the whole library.
const velquarin::on_demand::Listing png_longjmp_listing{libpng, "png_longjmp", &png_longjmp_found};
}  // namespace
// The jump skips the rest of this frame, so no object with a destructor may be alive here when the
// call is made.
extern "C" void png_longjmp(png_const_structrp png_ptr, int val) {
  reinterpret_cast<decltype(&::png_longjmp)>(velquarin::on_demand::addressOf(libpng, png_longjmp_found))(png_ptr, val);
  // Keeps control from running off the end of a function declared never to return, should the call
  // come back.
  std::abort();
}
