/* Texts shared by the information window's template and its dialog procedure.
   Plain C: windres reads it too. */
#ifndef PBO_PATCHER_INFO_WINDOW_TEXTS_H
#define PBO_PATCHER_INFO_WINDOW_TEXTS_H

#define INFO_LINK_ADDRESS "http://pbo-patcher.example.org/"
#define INFO_CREDIT_TOOL "Built with mingw-w64 and CMake"
#define INFO_CREDIT_RIGHTS "(c) 2026 PBO Patcher project. All rights reserved."

#endif
