/*
 * Builds a whole SVG document as one string, appended to in drawing order so that later shapes lie
 * over earlier ones. LinePlotSvg sets the page height from the number of panels, then gives each
 * panel its own y scale beside the shared x scale and draws grid, tick labels, frame, step lines
 * and legend. The small helpers format coordinates, tick labels and text and pick round tick
 * distances. No state is kept between calls.
 */
#include "SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kWidth = 800.0;
constexpr double kPanelHeight = 260.0;
constexpr double kLeft = 70.0;
constexpr double kRight = 150.0;  // room for the legend
constexpr double kTop = 40.0;
constexpr double kGap = 50.0;
constexpr int kMostPoints = 1200;  // per line: two a pixel at most

// Picked by a line's index, starting over after ten, so lines at the same index share a colour
// across panels.
const char* const kColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// Works in one pass over the input, so the ampersands it adds are not escaped again.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// For coordinates: a tenth of a pixel is fine enough and keeps long paths short.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// A round step for about `count` ticks over [0, top].
double TickStep(double top, int count) {
    // `top` must be above zero for the logarithm; LinePlotSvg replaces other values by 1 first.
    // With top 90 and count 5, raw is 18 and power 10: 1 * 10 is too small, so the step is 2 * 10
    // = 20.
    const double raw = top / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    return 10.0 * power;
}

// Tick values are sums of steps and pick up rounding errors; the six significant digits of %g hide
// them, so 0.2 added three times still reads 0.6.
std::string Label(double v) {
    char text[32];
    if (v == std::floor(v)) std::snprintf(text, sizeof text, "%.0f", v);
    else std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

std::string LinePlotSvg(const std::string& title, const std::string& xLabel, double xEnd,
                        const std::vector<PlotPanel>& panels) {
    const double plotWidth = kWidth - kLeft - kRight;
    const double height = kTop + static_cast<double>(panels.size()) * (kPanelHeight + kGap) + 10.0;
    // Written as a negation so that NaN falls back to 1 too, not just zero and negative ends.
    if (!(xEnd > 0.0)) xEnd = 1.0;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      Number(kWidth) + "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) + " " +
                      Number(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + Number(kWidth / 2) + "\" y=\"22\" text-anchor=\"middle\" font-size=\"16\">" + Escaped(title) +
           "</text>\n";
    const double xStep = TickStep(xEnd, 8);
    for (std::size_t p = 0; p < panels.size(); ++p) {
        const PlotPanel& panel = panels[p];
        // The first panel spans 60 to 300 and the second starts at 370; the space between holds
        // the tick labels, the axis label and the next title.
        const double top = kTop + static_cast<double>(p) * (kPanelHeight + kGap) + 20.0;
        const double bottom = top + kPanelHeight - 20.0;
        double yEnd = 0.0;
        for (const auto& line : panel.lines)
            for (const auto& pt : line.points) yEnd = std::max(yEnd, pt.second);
        // A panel with no points, or with none above zero, still needs a scale to divide by.
        if (yEnd <= 0.0) yEnd = 1.0;
        const double yStep = TickStep(yEnd, 5);
        // Rounded up to a whole step so that the top grid line meets the frame: a maximum of 90
        // with step 20 ends the axis at 100.
        yEnd = std::ceil(yEnd / yStep) * yStep;
        // Both mappings clamp, so a point outside the axes is drawn on the frame's edge; Y is
        // flipped because SVG counts downwards.
        auto X = [&](double x) { return kLeft + std::clamp(x / xEnd, 0.0, 1.0) * plotWidth; };
        auto Y = [&](double y) { return bottom - std::clamp(y / yEnd, 0.0, 1.0) * (bottom - top); };
        svg += "<text x=\"" + Number(kLeft) + "\" y=\"" + Number(top - 8) + "\" font-size=\"14\">" +
               Escaped(panel.title) + "</text>\n";
        // The extra half step keeps the last grid line when the repeated addition lands slightly
        // above yEnd.
        for (double y = 0.0; y <= yEnd + yStep / 2; y += yStep) {
            svg += "<line x1=\"" + Number(kLeft) + "\" y1=\"" + Number(Y(y)) + "\" x2=\"" + Number(kLeft + plotWidth) +
                   "\" y2=\"" + Number(Y(y)) + "\" stroke=\"#ddd\"/>\n";
            svg += "<text x=\"" + Number(kLeft - 6) + "\" y=\"" + Number(Y(y) + 4) + "\" text-anchor=\"end\">" +
                   Label(y) + "</text>\n";
        }
        for (double x = 0.0; x <= xEnd + xStep / 2; x += xStep)
            svg += "<text x=\"" + Number(X(x)) + "\" y=\"" + Number(bottom + 16) + "\" text-anchor=\"middle\">" +
                   Label(x) + "</text>\n";
        svg += "<rect x=\"" + Number(kLeft) + "\" y=\"" + Number(top) + "\" width=\"" + Number(plotWidth) +
               "\" height=\"" + Number(bottom - top) + "\" fill=\"none\" stroke=\"#444\"/>\n";
        for (std::size_t i = 0; i < panel.lines.size(); ++i) {
            const PlotLine& line = panel.lines[i];
            const char* colour = kColours[i % (sizeof kColours / sizeof kColours[0])];
            // Steps: the value holds until the next sample. Samples closer than a pixel are thinned
            // to the last of them.
            std::vector<std::pair<double, double>> thinned;
            int lastColumn = -1;
            for (const auto& [x, y] : line.points) {
                const int column = static_cast<int>((X(x) - kLeft) / plotWidth * kMostPoints);
                // The kept point has the x of the first sample in its column and the y of the
                // last. Columns start at 0, so the initial -1 never matches and back() is not
                // called on an empty list.
                if (column == lastColumn) thinned.back().second = y;
                else thinned.emplace_back(x, y);
                lastColumn = column;
            }
            std::string path = "M" + Number(X(0)) + " " + Number(Y(0));
            double lastY = 0.0;
            for (const auto& [x, y] : thinned) {
                // Two segments per sample: across at the old value, then straight up or down to
                // the new one.
                path += " L" + Number(X(x)) + " " + Number(Y(lastY)) + " L" + Number(X(x)) + " " + Number(Y(y));
                lastY = y;
            }
            // Holds the last value to the right edge; a line without points becomes a flat zero
            // line.
            path += " L" + Number(X(xEnd)) + " " + Number(Y(lastY));
            svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>\n";
            const double legendY = top + 14.0 * static_cast<double>(i) + 6.0;
            svg += "<line x1=\"" + Number(kLeft + plotWidth + 12) + "\" y1=\"" + Number(legendY) + "\" x2=\"" +
                   Number(kLeft + plotWidth + 30) + "\" y2=\"" + Number(legendY) + "\" stroke=\"" + colour +
                   "\" stroke-width=\"2\"/>\n";
            svg += "<text x=\"" + Number(kLeft + plotWidth + 34) + "\" y=\"" + Number(legendY + 4) + "\">" +
                   Escaped(line.name) + "</text>\n";
        }
        svg += "<text x=\"" + Number(kLeft + plotWidth / 2) + "\" y=\"" + Number(bottom + 32) +
               "\" text-anchor=\"middle\">" + Escaped(xLabel) + "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}
