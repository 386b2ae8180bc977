# Contact photos: any bytes through the imaging library, fitted into any box up to 256.
orv_fuzz(contact_photo contact_photo.cpp LIBS orv_services)
