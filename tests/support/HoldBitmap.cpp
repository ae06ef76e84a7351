// Test helper: holds a file exactly as a run of quorvex holds its output while
// it draws, as a cBitmapFile of the cave's 80 x 44 cells (created at its full
// size, mapped, and open without sharing). Prints "held" once it holds the
// file, keeps it until its standard input ends, then releases it and ends
// with status 0. A failure to make the bitmap prints the "!"-framed report
// and ends with status 1.
//
//   quorvex_hold_bitmap FILE

#include <iostream>

#include "cFileException.h"
#include "picture/cBitmapFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cout << "usage: quorvex_hold_bitmap FILE" << std::endl;
        return 2;
    }
    try {
        cBitmapFile bitmap(argv[1], 80, 44);
        std::cout << "held" << std::endl;
        while (std::cin.get() != std::char_traits<char>::eof()) {
        }
    } catch (const cFileException& failure) {
        std::cout << "!" << std::endl << failure.what() << "!" << std::endl;
        return 1;
    }
    return 0;
}
