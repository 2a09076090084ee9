/*
 * Copies a C-library termios field by field into PlainTermios for the kernel-side calls, so that
 * this file never includes termios2.
 */
#include "platform/serial/line_rate_posix.h"

#include "platform/serial/line_rate_kernel_posix.h"

namespace platform {

bool ApplyWithRate(int fd, const termios& tio, unsigned rate) {
  detail::PlainTermios p;
  p.iflag = tio.c_iflag;
  p.oflag = tio.c_oflag;
  p.cflag = tio.c_cflag;
  p.lflag = tio.c_lflag;
  p.line = tio.c_line;
  p.cc = tio.c_cc;
  // The whole array's size; the kernel side clamps it to its own.
  p.ccCount = sizeof tio.c_cc;
  return detail::ApplyPlainWithRate(fd, p, rate);
}

bool ReadLineRate(int fd, unsigned& rate) {
  return detail::ReadPlainRate(fd, rate);
}

}  // namespace platform
