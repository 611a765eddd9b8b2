// What compiled code calls without the C runtime: the memory and string
// routines the compiler and the lookups use, and the stack probe for frames
// larger than a page. Built without loop-to-call rewriting, so that none of
// them turns into a call of itself.
#include <cstddef>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t bytes) {
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    while (bytes-- > 0) *out++ = *in++;
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t bytes) {
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    if (out < in) {
        while (bytes-- > 0) *out++ = *in++;
    } else {
        while (bytes-- > 0) out[bytes] = in[bytes];
    }
    return destination;
}

void* memset(void* destination, int value, std::size_t bytes) {
    auto* out = static_cast<unsigned char*>(destination);
    while (bytes-- > 0) *out++ = static_cast<unsigned char>(value);
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t bytes) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (; bytes > 0; --bytes, ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
    }
    return 0;
}

char* strcpy(char* destination, const char* source) {
    char* out = destination;
    while ((*out++ = *source++) != '\0') {
    }
    return destination;
}

int strcmp(const char* left, const char* right) {
    const auto* a = reinterpret_cast<const unsigned char*>(left);
    const auto* b = reinterpret_cast<const unsigned char*>(right);
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

}  // extern "C"

// Windows grows a thread's stack through one guard page, so a frame larger
// than a page must touch each page from the top down before it is used.
// Compiled code calls this with the frame size in EAX and then moves ESP
// itself; every register is kept.
asm(R"(
    .text
    .globl ___chkstk_ms
    .def ___chkstk_ms; .scl 2; .type 32; .endef
___chkstk_ms:
    pushl %ecx
    pushl %eax
    leal 12(%esp), %ecx
1:  cmpl $0x1000, %eax
    jb 2f
    subl $0x1000, %ecx
    orl $0, (%ecx)
    subl $0x1000, %eax
    jmp 1b
2:  subl %eax, %ecx
    orl $0, (%ecx)
    popl %eax
    popl %ecx
    ret
)");
