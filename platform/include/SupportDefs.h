// Basic types, status values and type codes shared by every kit.
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef uint32 type_code;
typedef int64 bigtime_t;
typedef int32 thread_id;

// Status values. B_NO_MEMORY is the most negative 32-bit value, as on the platform.
enum : int32 {
	B_OK = 0,
	B_NO_ERROR = 0,
	B_ERROR = -1,
	B_NO_MEMORY = INT32_MIN,
	B_GENERAL_ERROR_BASE = INT32_MIN,
	B_BAD_VALUE = INT32_MIN + 5,
	B_TIMED_OUT = INT32_MIN + 9,
	B_BAD_INDEX = INT32_MIN + 11,
	B_BAD_TYPE = INT32_MIN + 12,
	B_NAME_NOT_FOUND = INT32_MIN + 13,
	B_BAD_THREAD_ID = INT32_MIN + 0x1000 + 0x100,
	B_BAD_PORT_ID = INT32_MIN + 0x1000 + 0x200,
	B_NO_INIT = INT32_MIN + 0x6000 + 0x1000,
	B_ENTRY_NOT_FOUND = INT32_MIN + 0x6000 + 0x3,
	B_FILE_EXISTS = INT32_MIN + 0x6000 + 0x2,
	B_NOT_A_DIRECTORY = INT32_MIN + 0x6000 + 0x9,
	B_NOT_ALLOWED = INT32_MIN + 0x6000 + 0x11
};

// Type codes: four characters, the first in the most significant byte.
enum : type_code {
	B_ANY_TYPE = 'ANYT',
	B_BOOL_TYPE = 'BOOL',
	B_FLOAT_TYPE = 'FLOT',
	B_DOUBLE_TYPE = 'DBLE',
	B_INT32_TYPE = 'LONG',
	B_INT64_TYPE = 'LLNG',
	B_POINTER_TYPE = 'PNTR',
	B_REF_TYPE = 'RREF',
	B_MESSAGE_TYPE = 'MSGG',
	B_STRING_TYPE = 'CSTR',
	B_RAW_TYPE = 'RAWT'
};

const bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH 1024
#define B_MIME_TYPE_LENGTH 256

#endif
