#pragma once
// The element types of this library, handed to the Application's registration of the standard
// types. Programs and tests call it once before the Application is built.
void set_standard_creators();
