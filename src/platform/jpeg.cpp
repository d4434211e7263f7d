#include "platform/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace platform {
namespace {

// libjpeg reports errors through error_exit, which must not return. We longjmp back to
// the setjmp of the stage that called into the library. Each stage is a function whose
// locals are all trivially destructible, so the jump skips no destructor; the C++ caller
// turns the failure into a JpegError after the stage has returned.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void KorrixJpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// A corrupt-data warning means libjpeg would go on with invented pixels (a truncated file
// is padded with grey): for us that is a broken picture. Trace messages are ignored.
extern "C" void KorrixJpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void InitErrors(ErrorManager& err) {
    std::memset(&err, 0, sizeof err);
    jpeg_std_error(&err.pub);
    err.pub.error_exit = KorrixJpegErrorExit;
    err.pub.emit_message = KorrixJpegEmitMessage;
}

// Coefficient buffers of progressive pictures are libjpeg's own allocations: bounded too.
constexpr long kMaxLibraryMemory = 512L * 1024 * 1024;

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    bool created = false;
    Decoder() {
        std::memset(&cinfo, 0, sizeof cinfo);
        InitErrors(err);
        cinfo.err = &err.pub;
    }
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

bool ReadHeader(Decoder& d, const unsigned char* data, unsigned long size, bool fast) {
    if (setjmp(d.err.jump)) return false;
    d.created = true;
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    jpeg_mem_src(&d.cinfo, data, size);
    jpeg_read_header(&d.cinfo, TRUE);
    switch (d.cinfo.jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK:
        d.cinfo.out_color_space = JCS_CMYK;
        break;
    default:
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        d.cinfo.out_color_space = JCS_EXT_BGRX;
#else
        d.cinfo.out_color_space = JCS_EXT_XRGB;
#endif
        break;
    }
    if (fast) {
        d.cinfo.dct_method = JDCT_IFAST;
        d.cinfo.do_fancy_upsampling = FALSE;
    } else {
        d.cinfo.dct_method = JDCT_ISLOW;
        d.cinfo.do_fancy_upsampling = TRUE;
    }
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = 1;
    jpeg_calc_output_dimensions(&d.cinfo);
    return true;
}

bool ReadPixels(Decoder& d, unsigned char* bits, long stride) {
    if (setjmp(d.err.jump)) return false;
    jpeg_start_decompress(&d.cinfo);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = bits + long(d.cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

void CmykToRgb32(QImage& image, bool inverted) {
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* in = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            int c = in[x * 4], m = in[x * 4 + 1], yy = in[x * 4 + 2], k = in[x * 4 + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yy = 255 - yy;
                k = 255 - k;
            }
            // Read all four bytes before the pixel is written over them.
            px[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
        }
    }
}

struct Encoder {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    bool created = false;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    Encoder() {
        std::memset(&cinfo, 0, sizeof cinfo);
        InitErrors(err);
        cinfo.err = &err.pub;
    }
    ~Encoder() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(out); // jpeg_mem_dest's buffer is the caller's to free
    }
};

bool Compress(Encoder& e, const QImage& image, int quality) {
    if (setjmp(e.err.jump)) return false;
    e.created = true;
    jpeg_create_compress(&e.cinfo);
    jpeg_mem_dest(&e.cinfo, &e.out, &e.outSize);
    e.cinfo.image_width = JDIMENSION(image.width());
    e.cinfo.image_height = JDIMENSION(image.height());
    e.cinfo.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    e.cinfo.in_color_space = JCS_EXT_BGRX;
#else
    e.cinfo.in_color_space = JCS_EXT_XRGB;
#endif
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    jpeg_start_compress(&e.cinfo, TRUE);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        // libjpeg only reads the rows it is handed.
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(e.cinfo.next_scanline)));
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

} // namespace

QImage DecodeJpeg(const QByteArray& data, JpegDecode mode) {
    if (data.isEmpty()) throw JpegError("JPEG error: empty data");
    Decoder d;
    if (!ReadHeader(d, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()),
                    mode == JpegDecode::Fast))
        throw JpegError(std::string("JPEG error: ") + d.err.message);
    const long long w = d.cinfo.output_width, h = d.cinfo.output_height;
    if (w <= 0 || h <= 0 || w > kJpegMaxSide || h > kJpegMaxSide || w * h > kJpegMaxPixels)
        throw JpegError("JPEG error: picture too large (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    if (d.cinfo.output_components != 4) throw JpegError("JPEG error: unsupported colour space");
    QImage image(int(w), int(h), QImage::Format_RGB32);
    if (image.isNull()) throw JpegError("JPEG error: out of memory");
    if (!ReadPixels(d, image.bits(), long(image.bytesPerLine())))
        throw JpegError(std::string("JPEG error: ") + d.err.message);
    if (d.cinfo.out_color_space == JCS_CMYK) CmykToRgb32(image, d.cinfo.saw_Adobe_marker);
    return image;
}

QSize JpegSize(const QByteArray& data) {
    if (data.isEmpty()) throw JpegError("JPEG error: empty data");
    Decoder d;
    if (!ReadHeader(d, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()),
                    false))
        throw JpegError(std::string("JPEG error: ") + d.err.message);
    return QSize(int(d.cinfo.output_width), int(d.cinfo.output_height));
}

QByteArray EncodeJpeg(const QImage& image, int quality) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) throw JpegError("JPEG error: empty picture");
    quality = std::clamp(quality, 1, 100);
    // Premultiplying first puts transparent parts onto black; RGB32 then has the byte
    // order libjpeg is told about.
    QImage rgb = image.hasAlphaChannel()
                     ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_RGB32)
                     : image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull()) throw JpegError("JPEG error: out of memory");
    Encoder e;
    if (!Compress(e, rgb, quality)) throw JpegError(std::string("JPEG error: ") + e.err.message);
    return QByteArray(reinterpret_cast<const char*>(e.out), qsizetype(e.outSize));
}

} // namespace platform
