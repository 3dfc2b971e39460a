// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter document: the run parameters and, for each of the first printlines steps, the
// raw state of the Sun and of body 1 (distance, positions, retarded separations, velocities),
// as written lines of four per step after one header line.
#include <cmath>

#include "files/files.h"
#include "platform/errors.h"
#include "platform/fileslots.h"
#include "platform/fpfaults.h"
#include "platform/numtext.h"
#include "platform/textio.h"
#include "setup/setup.h"

namespace travek5 {
namespace {

constexpr int kSlot = 2;
constexpr const char* kGap = "  ";

}  // namespace

void WRITEDOC(Program& p) {
  p.fileerr = 0;
  // A step that writes the document: its failure is noted for the run driver too (the
  // document's arithmetic below follows the plain file-error rule).
  const auto writing = [&p](auto&& step) {
    int16_t error = 0;
    fileStep(error, step);
    if (error == 0) return;
    p.fileerr = error;
    if (p.storeerr == 0) {
      p.storeerr = error;
      p.storewhat = "the parameter document " + trimmedPath(p.docpath) + " not written at step " +
                    plain(p.tcnt);
    }
  };
  if (p.printcount == 0) {
    writing([&] {
      FILENAMES(p);
      p.files.openOutput(kSlot, p.docpath);
    });
  }
  if (p.fileerr > 0) return;

  if (p.printcount == 0) {
    writing([&] {
      p.files.writeLine(kSlot, WrittenLine()
                                   .text("test ")
                                   .number(p.test)
                                   .text("v ")
                                   .number(p.v)
                                   .text("phi ")
                                   .number(p.phi)
                                   .text("tdelta ")
                                   .number(p.tdelta)
                                   .str());
    });
  }

  // The document's own arithmetic follows the file-error rule too: a fault (seen in the
  // floating-point flags) goes into fileerr, and the value keeps its previous contents.
  double d = 0;
  fileStep(p.fileerr, [&] {
    const double ex = p.xt0[1] - p.xt0[0];
    const double ey = p.yt0[1] - p.yt0[0];
    const double ez = p.zt0[1] - p.zt0[0];
    const double distance = std::sqrt(ex * ex + ey * ey + ez * ez);
    raiseOnFloatingPointFault();
    d = distance;
  });
  writing([&] {
    p.files.writeLine(
        kSlot, WrittenLine().number(p.printcount).text(kGap).number(d).number(p.hoek23[0]).str());
  });
  writing([&] {
    p.files.writeLine(kSlot, WrittenLine()
                                 .number(p.xt0[0])
                                 .text(kGap)
                                 .number(p.yt0[0])
                                 .text(kGap)
                                 .number(p.xt0[1])
                                 .text(kGap)
                                 .number(p.yt0[1])
                                 .str());
  });
  writing([&] {
    p.files.writeLine(kSlot, WrittenLine()
                                 .number(p.dxr(0, 1))
                                 .text(kGap)
                                 .number(p.dyr(0, 1))
                                 .text(kGap)
                                 .number(p.dxr(1, 0))
                                 .text(kGap)
                                 .number(p.dyr(1, 0))
                                 .str());
  });
  double u0 = 0, w0 = 0, u1 = 0, w1 = 0;
  const auto velocity = [&](double& out, double asum, double v) {
    fileStep(p.fileerr, [&] {
      const double value = asum * p.dt + v;
      raiseOnFloatingPointFault();
      out = value;
    });
  };
  velocity(u0, p.asumx[0], p.vx[0]);
  velocity(w0, p.asumy[0], p.vy[0]);
  velocity(u1, p.asumx[1], p.vx[1]);
  velocity(w1, p.asumy[1], p.vy[1]);
  writing([&] {
    p.files.writeLine(kSlot, WrittenLine()
                                 .number(u0)
                                 .text(kGap)
                                 .number(w0)
                                 .text(kGap)
                                 .number(u1)
                                 .text(kGap)
                                 .number(w1)
                                 .str());
  });

  p.printcount = p.printcount + 1;
  if (p.printcount == p.printlines) writing([&] { p.files.close(kSlot); });
}

bool documentOpen(const Program& p) { return p.files.mode(kSlot) == FileMode::Output; }

void closeDocument(Program& p) {
  if (documentOpen(p)) p.files.close(kSlot);
}

}  // namespace travek5
