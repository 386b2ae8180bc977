#pragma once
// The imaging library of the phone: PNG and JPEG images from a stream or a buffer, their
// thumbnails and their drawing into a device context. Images wider or higher than
// IMAGE_MAX_SIDE, or 0 wide or high, are refused before any pixel memory is taken, and a
// decoding error is answered as a failure.
#include "platform/phone/com.h"

constexpr UINT IMAGE_MAX_SIDE = 4096;
// A stream yields at most this many bytes of an image; a longer one is refused.
constexpr ULONG IMAGE_MAX_BYTES = 16u << 20;

constexpr HRESULT E_IMAGE_FORMAT = static_cast<HRESULT>(0x88982F07u);

extern const CLSID CLSID_ImagingFactory;
extern const IID IID_IImagingFactory;

struct ImageInfo {
    UINT Width;
    UINT Height;
};

class IImage : public IUnknown {
public:
    virtual HRESULT GetImageInfo(ImageInfo* info) = 0;
    // The image scaled to width x height (each 1 to IMAGE_MAX_SIDE), decoded now.
    virtual HRESULT GetThumbnail(UINT width, UINT height, IImage** thumbnail) = 0;
    // Scales the image (or the source rectangle of it, when given) to the destination rectangle
    // of the device context's bitmap.
    virtual HRESULT Draw(HDC dc, const RECT* destination, const RECT* source) = 0;
};

// How CreateImageFromBuffer may keep the buffer: this device always copies it.
enum BufferDisposalFlag { BufferDisposalFlagNone = 0 };

class IImagingFactory : public IUnknown {
public:
    // Reads the stream to its end (at most IMAGE_MAX_BYTES) and checks the image's header.
    virtual HRESULT CreateImageFromStream(IStream* stream, IImage** image) = 0;
    virtual HRESULT CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag disposal,
                                          IImage** image) = 0;
};
