// Identifiers of the program's resources, shared by zym-usb.rc and the code.
#pragma once

#define ZYM_IDI_PROGRAM 1
