// A test helper that looks at a real program's window on an X display:
//   x11_window_probe find TITLE [--timeout S]
//   x11_window_probe close TITLE [--timeout S]
//   x11_window_probe size TITLE [--timeout S]
//   x11_window_probe shot TITLE OUT.ppm [--min-colours N] [--settled]
//                    [--differs-from REFERENCE.ppm --min-share F] [--timeout S]
// find prints the id of a shown window titled TITLE; close asks it to close
// as a window manager would (WM_DELETE_WINDOW); size prints its size and the
// screen's as "WxH WxH"; shot writes what the window shows as a PPM picture
// and prints how many distinct colours it holds, retrying until it holds at
// least N, with --settled until two pictures half a second apart are the
// same, and with --differs-from until at least the share F (0 to 1) of its
// pixels differ from the reference picture; that share is printed on a second
// line. Each waits up to S seconds (default 20) for the window and exits 1
// when the wait ends without success.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Windows may vanish while the tree is walked; such errors are expected.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Tries _NET_WM_NAME first and keeps it only when its type is UTF8_STRING; a property of another
// type is freed and dropped, and the older WM_NAME from XFetchName is used instead. Returns none
// when neither gives a title.
std::optional<std::string> window_title(Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length argument counts four-byte units, so up to 4096 bytes of the title are asked for
    // in one request.
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &remaining,
                           &data) == Success &&
        data != nullptr) {
        // The title is built from count bytes, not up to a NUL. The buffer is freed before the
        // type check, so a property of the wrong type still releases its memory.
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (type == utf8) return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return std::nullopt;
}

// Depth-first search of the window tree. Each viewable child is compared by title before its own
// children are searched, so an outer window wins over a matching window nested inside it. A child
// that is not viewable is skipped together with its whole subtree. Children are visited in the
// order XQueryTree lists them, which is bottom to top in stacking order.
std::optional<Window> find_shown_window(Display* display, Window parent, std::string_view title) {
    Window root_return = 0;
    Window parent_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root_return, &parent_return, &children, &count) == 0) return std::nullopt;
    // The children are copied so the Xlib list can be freed at once, and the early returns in the
    // loop need no cleanup.
    std::vector<Window> windows(children, children + count);
    if (children != nullptr) XFree(children);
    for (Window window : windows) {
        XWindowAttributes attributes{};
        // A window destroyed during the walk makes this call fail. ignore_x_error swallows the
        // error, and the window is skipped.
        if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) continue;
        // Comparing optional<string> with string_view looks at the contained title, so a window
        // without a title never matches.
        if (window_title(display, window) == title) return window;
        if (auto inner = find_shown_window(display, window, title)) return inner;
    }
    return std::nullopt;
}

// Polls the whole tree every 100 ms. The tree is searched at least once even when the deadline has
// already passed, as with --timeout 0.
std::optional<Window> wait_for_window(Display* display, std::string_view title, Clock::time_point deadline) {
    while (true) {
        if (auto window = find_shown_window(display, DefaultRootWindow(display), title)) return window;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Sends the WM_PROTOCOLS / WM_DELETE_WINDOW client message straight to the window. With an empty
// event mask, X delivers it to the client that created the window. Returns 1 only when XSendEvent
// reports failure; it never waits for the window to go away.
int close_window(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0) return 1;
    // Flushes the request to the server before main closes the display, so the message is not lost
    // in the output buffer.
    XSync(display, False);
    return 0;
}

// rgb holds width*height*3 bytes, row by row and red-green-blue per pixel, which is the same
// layout as a P6 body. Only take_picture fills colours; read_ppm leaves it at 0.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::size_t colours = 0;
};

// Scales one channel to 0..255: it masks the bits, shifts them down by the mask's trailing zeros
// and scales by the mask's full value. Example: mask 0xF800 and pixel 0x8000 give value 16 and
// maximum 31, so 16*255/31 = 131. A zero mask gives 0.
int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    unsigned long value = (pixel & mask) >> std::countr_zero(mask);
    unsigned long maximum = mask >> std::countr_zero(mask);
    return static_cast<int>(value * 255 / maximum);
}

// The part of the window that lies on the screen; the server refuses to read
// a rectangle that does not.
std::optional<Picture> take_picture(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) {
        return std::nullopt;
    }
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    // root_x and root_y are the window's top-left corner on the root. They are negative, or push
    // past the screen size, when the window hangs off an edge.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &root_x, &root_y, &child);
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    // Clips the window to the screen. Example: an 800x600 window at (-100, 500) on a 1920x1080
    // screen gives left 100, top 0, width min(800, 2020) - 100 = 700 and height min(600, 580) - 0
    // = 580.
    const int left = std::max(0, -root_x);
    const int top = std::max(0, -root_y);
    const int width = std::min(attributes.width, screen_width - root_x) - left;
    const int height = std::min(attributes.height, screen_height - root_y) - top;
    // A window lying wholly off the screen gives no picture, and the shot loop keeps retrying.
    if (width <= 0 || height <= 0) return std::nullopt;

    // The rectangle is in window coordinates, starting at the clipped corner. ZPixmap lets
    // XGetPixel return one whole pixel value per call.
    XImage* image = XGetImage(display, window, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    Picture picture{width, height, {}, 0};
    picture.rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // Each key packs the three 8-bit channels into 24 bits, so equal keys mean equal colours.
    std::unordered_set<std::uint32_t> colours;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            int r = channel(pixel, image->red_mask);
            int g = channel(pixel, image->green_mask);
            int b = channel(pixel, image->blue_mask);
            picture.rgb.insert(picture.rgb.end(),
                               {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
            colours.insert(static_cast<std::uint32_t>(r << 16 | g << 8 | b));
        }
    }
    XDestroyImage(image);
    picture.colours = colours.size();
    return picture;
}

// Writes a binary P6 header with maxval 255 followed by the rgb bytes. Returns false when the open
// fails, the write falls short, or fclose fails; fclose can fail while flushing the last bytes.
// The file is closed even after a short write.
bool write_ppm(const Picture& picture, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height);
    bool written = std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), file) == picture.rgb.size();
    return std::fclose(file) == 0 && written;
}

// Accepts only maxval 255 and positive sizes. Returns none when the body is shorter than
// width*height*3 bytes. Bytes after the body are ignored.
std::optional<Picture> read_ppm(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return std::nullopt;
    Picture picture;
    int maximum = 0;
    // As write_ppm writes it: one space or line break after each number.
    const bool header = std::fscanf(file, "P6 %d %d %d", &picture.width, &picture.height, &maximum) == 3 &&
                        maximum == 255 && picture.width > 0 && picture.height > 0 && std::fgetc(file) != EOF;
    if (header) {
        picture.rgb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
    }
    const bool read = header && std::fread(picture.rgb.data(), 1, picture.rgb.size(), file) == picture.rgb.size();
    std::fclose(file);
    if (!read) return std::nullopt;
    return picture;
}

// The share of pixels that differ; all of them when the sizes differ.
double share_differing(const Picture& a, const Picture& b) {
    // Pixels are compared as whole triples. Example: two 2x1 pictures whose second pixel differs
    // only in blue give 1/2 = 0.5.
    if (a.width != b.width || a.height != b.height) return 1.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) ++differing;
    }
    return static_cast<double>(differing) / static_cast<double>(a.rgb.size() / 3);
}

// Exit code 2 marks bad arguments and unreadable inputs. This keeps them apart from 1, which means
// the wait ended without success.
int usage() {
    std::fprintf(stderr,
                 "usage: x11_window_probe find TITLE [--timeout S]\n"
                 "       x11_window_probe close TITLE [--timeout S]\n"
                 "       x11_window_probe size TITLE [--timeout S]\n"
                 "       x11_window_probe shot TITLE OUT.ppm [--min-colours N] [--settled]\n"
                 "                        [--differs-from REFERENCE.ppm --min-share F] [--timeout S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> positional;
    double timeout_seconds = 20;
    std::size_t min_colours = 0;
    bool settled = false;
    const char* reference_path = nullptr;
    double min_share = 0;
    // Options may appear anywhere among the positional words, and a repeated option keeps its last
    // value. An option given as the final word, with no value after it, is kept as a positional
    // word. atof and atol turn unreadable numbers into 0.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--timeout" && i + 1 < argc) {
            timeout_seconds = std::atof(argv[++i]);
        } else if (arg == "--min-colours" && i + 1 < argc) {
            min_colours = static_cast<std::size_t>(std::atol(argv[++i]));
        } else if (arg == "--settled") {
            settled = true;
        } else if (arg == "--differs-from" && i + 1 < argc) {
            reference_path = argv[++i];
        } else if (arg == "--min-share" && i + 1 < argc) {
            min_share = std::atof(argv[++i]);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 2) return usage();
    const std::string_view command = positional[0];
    const std::string title(positional[1]);
    // shot needs exactly three positional words (the last is the output path), and the other
    // commands need exactly two. Example: "find Calc out.ppm" gives false != true, so it prints
    // usage.
    if ((command == "shot") != (positional.size() == 3) || positional.size() > 3) return usage();
    if (command != "find" && command != "close" && command != "size" && command != "shot") return usage();
    // The reference is read before the display is opened, so a bad path exits 2 at once instead of
    // after the wait.
    std::optional<Picture> reference;
    if (reference_path != nullptr) {
        reference = read_ppm(reference_path);
        if (!reference) {
            std::fprintf(stderr, "x11_window_probe: cannot read the picture %s\n", reference_path);
            return 2;
        }
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_window_probe: cannot open the display\n");
        return 2;
    }
    // A handler that returns 0 lets Xlib carry on after errors from windows that vanish while they
    // are searched or captured.
    XSetErrorHandler(ignore_x_error);
    // Fractional seconds become a clock duration. This one deadline covers both finding the window
    // and, for shot, every capture retry.
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout_seconds));

    // 1 stays the result when no window is found, or when size cannot read the window's
    // attributes.
    int status = 1;
    auto window = wait_for_window(display, title, deadline);
    if (!window) {
        std::fprintf(stderr, "x11_window_probe: no shown window titled \"%s\"\n", title.c_str());
    } else if (command == "find") {
        std::printf("0x%lx\n", *window);
        status = 0;
    } else if (command == "close") {
        status = close_window(display, *window);
    } else if (command == "size") {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, *window, &attributes) != 0) {
            // The window's inner size comes first, then the default screen's size.
            std::printf("%dx%d %dx%d\n", attributes.width, attributes.height,
                        DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
            status = 0;
        }
    } else {
        std::optional<Picture> last;
        std::optional<Picture> previous;
        double share = 0;
        // Treats --min-colours 0 as 1, so a picture with no colours never passes. With --settled,
        // the two latest pictures must match pixel for pixel. share is updated only once those
        // checks pass, so the printed share comes from the latest attempt that reached it, or
        // stays 0.
        const auto done = [&] {
            if (!last || last->colours < std::max<std::size_t>(min_colours, 1)) return false;
            if (settled && (!previous || share_differing(*previous, *last) > 0)) return false;
            if (reference) share = share_differing(*reference, *last);
            return !reference || share >= min_share;
        };
        while (true) {
            // A failed capture leaves both pictures as they were, so done() sees the same pair
            // again.
            if (auto picture = take_picture(display, *window)) {
                previous = std::move(last);
                last = std::move(picture);
            }
            const bool finished = done();
            // done() is tested before the deadline, so an attempt made just as time runs out still
            // counts.
            if (finished || Clock::now() >= deadline) {
                status = finished ? 0 : 1;
                break;
            }
            // Pictures taken 500 ms apart give --settled its half-second spacing.
            std::this_thread::sleep_for(std::chrono::milliseconds(settled ? 500 : 250));
        }
        // last is empty only when no capture ever succeeded. Otherwise the latest picture is
        // printed and written even when the wait failed, so a failed run still leaves a picture to
        // inspect.
        if (!last) {
            status = 1;
            std::fprintf(stderr, "x11_window_probe: cannot read the window\n");
        } else {
            std::printf("%zu\n", last->colours);
            if (reference) std::printf("%.3f\n", share);
            bool written = write_ppm(*last, std::string(positional[2]).c_str());
            if (!written) {
                status = 1;
                std::fprintf(stderr, "x11_window_probe: cannot write %s\n", std::string(positional[2]).c_str());
            }
        }
    }
    XCloseDisplay(display);
    return status;
}
