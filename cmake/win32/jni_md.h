/*
 * Machine-dependent JNI definitions for Windows (32-bit and 64-bit x86), used with the
 * platform-neutral jni.h of a Linux JDK when the library is cross-compiled with mingw-w64.
 *
 * The JVM on Windows calls natives with the __stdcall convention (which only differs from
 * __cdecl on 32-bit x86) and finds them among the DLL's exports. jint is 32 bits and jlong
 * 64 bits on both Windows targets; Windows' long is 32 bits on both (LLP64).
 */
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif /* !_JAVASOFT_JNI_MD_H_ */
