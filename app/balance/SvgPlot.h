#pragma once

#include <string>
#include <vector>

// A small writer of line plots as SVG text: panels one under the other, sharing the time axis, each
// with its lines drawn as steps (a value holds until the next sample).
struct PlotLine {
    std::string name;
    std::vector<std::pair<double, double>> points;  // (x, y), x rising
};

struct PlotPanel {
    std::string title;
    std::vector<PlotLine> lines;
};

std::string LinePlotSvg(const std::string& title, const std::string& xLabel, double xEnd,
                        const std::vector<PlotPanel>& panels);
