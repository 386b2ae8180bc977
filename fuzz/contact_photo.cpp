// Feeds arbitrary bytes to the imaging library as a contact's photo and fits what it accepts
// into a box of up to 256 x 256 (the first two bytes), so that decoding, thumbnails and drawing
// all run.
#include <cstddef>
#include <cstdint>

#include "platform/phone/imaging.h"
#include "services/contacts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size - 2 > IMAGE_MAX_BYTES)
        return 0;
    IImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                reinterpret_cast<void**>(&factory))))
        return 0;
    IImage* image = nullptr;
    if (SUCCEEDED(
            factory->CreateImageFromBuffer(data + 2, static_cast<UINT>(size - 2), BufferDisposalFlagNone, &image))) {
        const Picture photo = photo_from_image(*image, data[0] * 256 / 255, data[1] * 256 / 255);
        (void)photo;
        image->Release();
    }
    factory->Release();
    return 0;
}
