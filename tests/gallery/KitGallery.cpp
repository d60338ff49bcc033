// The kit gallery: every look of the widget kit drawn in a table of cases (size, text, toggle,
// hover, pressed, disabled, style properties) with JUCE's software renderer. Each case is written
// as a PNG, all of them onto one contact sheet, and each case's pixels are checked at design
// coordinates. Adding a look means adding its line to the look list and rows to the case table.
//
// Usage: zelmo2_kit_gallery <output folder>. Exit code 0 when every check holds and every shared
// look has been freed at the end.

#include "gui/kit/ZvButtonLooks.h"
#include "gui/kit/ZvControlLooks.h"
#include "gui/kit/ZvKitWidgets.h"

#include <X11/Xlib.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace kit_gallery
{
//==============================================================================================
// The looks, by class name. Each holder takes the shared instance for one case and drops it.
struct LookHolder
{
    // The factories hand looks out as unique_ptr<LookHolder>, so the virtual destructor is what
    // lets the derived holder release its shared look.
    virtual ~LookHolder() = default;
    virtual juce::LookAndFeel& get() = 0;
};

// Holds one reference to a look. JUCE builds the shared object when its first pointer appears and
// deletes it with the last, so a look lives only while some holder, or another shared pointer to
// the same class, exists.
template <class Look>
struct Held : LookHolder
{
    juce::SharedResourcePointer<Look> look;
    juce::LookAndFeel& get() override { return *look; }
};

using LookFactory = std::function<std::unique_ptr<LookHolder>()>;

// Builds one map entry pairing a class name with a factory. Nothing is instantiated here; the look
// comes to life only when the factory runs. The key is const std::string to match the map's own
// value type.
template <class Look>
std::pair<const std::string, LookFactory> look (const char* name)
{
    return { name, [] { return std::make_unique<Held<Look>>(); } };
}

// Built on the first call and kept for the process. It stores factories rather than looks, so this
// static never keeps a look alive past the final count in main. Iteration is in name order.
const std::map<std::string, LookFactory>& looks()
{
    static const std::map<std::string, LookFactory> all {
        // frame looks
        look<ZvCLAF_Base> ("ZvCLAF_Base"),
        look<ZvCLAF_TooltipLabel> ("ZvCLAF_TooltipLabel"),
        look<ZvCLAF_InfoSvgLabel> ("ZvCLAF_InfoSvgLabel"),
        look<ZvCLAF_BoxLabel> ("ZvCLAF_BoxLabel"),
        look<ZvCLAF_VerticalLabel> ("ZvCLAF_VerticalLabel"),
        look<ZvCLAF_VerticalLabel2> ("ZvCLAF_VerticalLabel2"),
        look<ZvCLAF_VerticalLabel3> ("ZvCLAF_VerticalLabel3"),
        look<ZvCLAF_BankButton> ("ZvCLAF_BankButton"),
        look<ZvCLAF_PresetButton> ("ZvCLAF_PresetButton"),
        look<ZvCLAF_SlicerUnitSelButton> ("ZvCLAF_SlicerUnitSelButton"),
        look<ZvCLAF_MasterVolBox> ("ZvCLAF_MasterVolBox"),
        // flat buttons
        look<ZvCLAF_FlatButton> ("ZvCLAF_FlatButton"),
        look<ZvCLAF_FlatButton2> ("ZvCLAF_FlatButton2"),
        look<ZvCLAF_FlatButton3> ("ZvCLAF_FlatButton3"),
        look<ZvCLAF_FlatButton4> ("ZvCLAF_FlatButton4"),
        look<ZvCLAF_FlatButton5> ("ZvCLAF_FlatButton5"),
        // step and track buttons
        look<ZvCLAF_StepButton> ("ZvCLAF_StepButton"),
        look<ZvCLAF_StepButton2> ("ZvCLAF_StepButton2"),
        look<ZvCLAF_StpButton> ("ZvCLAF_StpButton"),
        look<ZvCLAF_StepPrmButton> ("ZvCLAF_StepPrmButton"),
        look<ZvCLAF_TrkEditButton> ("ZvCLAF_TrkEditButton"),
        look<ZvCLAF_TrkEditButton2> ("ZvCLAF_TrkEditButton2"),
        look<ZvCLAF_MixerTrkButton> ("ZvCLAF_MixerTrkButton"),
        look<ZvCLAF_MonoPolyButton> ("ZvCLAF_MonoPolyButton"),
        look<ZvCLAF_RvrsButton> ("ZvCLAF_RvrsButton"),
        // icon buttons
        look<ZvCLAF_AddButton> ("ZvCLAF_AddButton"),
        look<ZvCLAF_CloseButton> ("ZvCLAF_CloseButton"),
        look<ZvCLAF_CloseButton2> ("ZvCLAF_CloseButton2"),
        look<ZvCLAF_ConnectButton> ("ZvCLAF_ConnectButton"),
        look<ZvCLAF_ConnectButton2> ("ZvCLAF_ConnectButton2"),
        look<ZvCLAF_DirButton> ("ZvCLAF_DirButton"),
        look<ZvCLAF_DirButton2> ("ZvCLAF_DirButton2"),
        look<ZvCLAF_DotMenuButton> ("ZvCLAF_DotMenuButton"),
        look<ZvCLAF_EditButton> ("ZvCLAF_EditButton"),
        look<ZvCLAF_PlyFxButton> ("ZvCLAF_PlyFxButton"),
        look<ZvCLAF_PopButton> ("ZvCLAF_PopButton"),
        look<ZvCLAF_PrevButton> ("ZvCLAF_PrevButton"),
        look<ZvCLAF_RsButton> ("ZvCLAF_RsButton"),
        // tab, browser and root buttons
        look<ZvCLAF_TabSelButton> ("ZvCLAF_TabSelButton"),
        look<ZvCLAF_BrowserButton> ("ZvCLAF_BrowserButton"),
        look<ZvCLAF_RootButton> ("ZvCLAF_RootButton"),
#include "GalleryControlLooks.inc"
    };
    return all;
}

//==============================================================================================
enum class Kind
{
    button,
    rotary,
    linear,
    combo,
    label,
    scrollbar,
    fileRow,
    toolbarLabel,
    widget
};

// One expected pixel, in image coordinates with the origin at top left. The colour is 0xAARRGGBB
// and is compared with the small tolerance of closeEnough.
struct PixelCheck
{
    int x, y;
    juce::uint32 argb;
};
// An area in which every pixel must match one colour. Right and bottom edges are exclusive, so {
// 0, 0, 60, 20 } covers x 0 to 59 and y 0 to 19.
struct RectCheck
{
    juce::Rectangle<int> area;
    juce::uint32 argb;
};

/** One case of the table, written as a chain: Case ("Look", Kind::button, 60, 20).text ("Go").on(). */
struct Case
{
    // For Kind::widget the first argument is the name handed to makeGalleryWidget rather than a
    // key of looks().
    Case (std::string lookName, Kind k, int width, int height) : lookClass (std::move (lookName)), kind (k), w (width), h (height) {}

    Case& named (std::string n)
    {
        name = std::move (n);
        return *this;
    }
    // The text goes to different places by kind: button, label, file row and toolbar text, the
    // only combo item, the slider's component name, or the widget factory's argument. Scrollbars
    // ignore it.
    Case& text (juce::String t)
    {
        caption = std::move (t);
        return *this;
    }
    // Read by buttons as the toggle state and by file rows as the selected flag; other kinds
    // ignore it.
    Case& on()
    {
        toggled = true;
        return *this;
    }
    // Passed straight to the drawing call, so it affects only buttons and scrollbars. Kinds
    // painted as whole components do not read it.
    Case& hover()
    {
        highlighted = true;
        return *this;
    }
    Case& pressed()
    {
        down = true;
        return *this;
    }
    Case& disabled()
    {
        enabled = false;
        return *this;
    }
    Case& edges (int flags)
    {
        connectedEdges = flags;
        return *this;
    }
    Case& prop (const char* key, juce::var v)
    {
        props.set (key, std::move (v));
        return *this;
    }
    Case& colour (int id, juce::uint32 argb)
    {
        colours.emplace_back (id, argb);
        return *this;
    }
    // Leaving out the limits resets the range to 0..1, even if an earlier call in the chain set
    // another. Widgets receive the value alone, without the range.
    Case& value (double v, double lo = 0.0, double hi = 1.0)
    {
        sliderValue = v;
        low = lo;
        high = hi;
        return *this;
    }
    // Takes effect for Kind::linear only; a rotary case always uses the rotary drag style.
    Case& style (juce::Slider::SliderStyle s)
    {
        sliderStyle = s;
        return *this;
    }
    // Replaces the text a slider derives from its value; when empty, the slider's own formatting
    // stays in place.
    Case& shows (juce::String t)
    {
        valueText = std::move (t);
        return *this;
    }
    // Start and length of the scrollbar thumb in pixels, passed unchanged to drawScrollbar.
    Case& thumb (int start, int size)
    {
        thumbStart = start;
        thumbSize = size;
        return *this;
    }
    Case& directory()
    {
        isDirectory = true;
        return *this;
    }
    Case& expect (int x, int y, juce::uint32 argb)
    {
        pixels.push_back ({ x, y, argb });
        return *this;
    }
    Case& expectRect (int x, int y, int rw, int rh, juce::uint32 argb)
    {
        rects.push_back ({ { x, y, rw, rh }, argb });
        return *this;
    }
    // Expects the whole case area to stay fully transparent. It reads w and h, which the
    // constructor has already set, so it may stand anywhere in the chain.
    Case& blank() { return expectRect (0, 0, w, h, 0); }
    // Names a case that must come earlier in the table, since only finished cases can be looked
    // up. A case without its own name is known as its class plus index, such as "ZvCLAF_AddButton
    // #12", and that index shifts when rows are inserted before it.
    Case& sameAs (std::string other)
    {
        sameAsCase = std::move (other);
        return *this;
    }
    Case& differsFrom (std::string other)
    {
        differsFromCase = std::move (other);
        return *this;
    }

    std::string lookClass, name;
    Kind kind;
    int w, h;
    juce::String caption, valueText;
    bool toggled = false, highlighted = false, down = false, enabled = true, isDirectory = false;
    int connectedEdges = 0, thumbStart = 0, thumbSize = 0;
    juce::NamedValueSet props;
    std::vector<std::pair<int, juce::uint32>> colours;
    double sliderValue = 0.0, low = 0.0, high = 1.0;
    juce::Slider::SliderStyle sliderStyle = juce::Slider::RotaryHorizontalVerticalDrag;
    std::vector<PixelCheck> pixels;
    std::vector<RectCheck> rects;
    std::string sameAsCase, differsFromCase;
};

// Palette entries the button looks are given by their holders.
constexpr juce::uint32 on = 0xffbbbbbb, off = 0xff212223, textOn = 0xff101112, textOff = 0xff707070;
// Fully transparent, the value of an image pixel that nothing has drawn on.
constexpr juce::uint32 none = 0x00000000;

std::vector<Case> cases();
#include "GalleryCases.inc"

//==============================================================================================
void applyStyle (const Case& c, juce::Component& comp)
{
    for (const auto& p : c.props)
        comp.getProperties().set (p.name, p.value);
    for (const auto& [id, argb] : c.colours)
        comp.setColour (id, juce::Colour (argb));
    comp.setEnabled (c.enabled);
}

// The smallest concrete toolbar item. The empty or fixed overrides exist because the base class
// declares them pure virtual; the case is drawn by calling the look's label method directly.
struct DemoToolbarItem : juce::ToolbarItemComponent
{
    explicit DemoToolbarItem (const juce::String& label) : juce::ToolbarItemComponent (1, label, false) {}
    bool getToolbarItemSizes (int, bool, int& preferred, int& minSize, int& maxSize) override
    {
        preferred = minSize = maxSize = 40;
        return true;
    }
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>&) override {}
};

// Draws one case off screen and returns the image. Apart from Kind::widget, every kind
// dereferences lf or relies on it, so the caller passes null for widgets only.
juce::Image render (const Case& c, juce::LookAndFeel* lf)
{
    // The image starts cleared, so undrawn pixels read as transparent, which blank() depends on.
    // Sides are raised to at least 1 because JUCE has no valid zero-sized image. The software type
    // keeps pixels independent of the platform's native renderer.
    juce::Image image (juce::Image::ARGB, juce::jmax (c.w, 1), juce::jmax (c.h, 1), true, juce::SoftwareImageType());
    juce::Graphics g (image);

    switch (c.kind)
    {
        case Kind::button:
        {
            juce::TextButton b;
            b.setSize (c.w, c.h);
            b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
            b.setColour (juce::TextButton::buttonColourId, juce::Colour (off));
            b.setColour (juce::TextButton::textColourOnId, juce::Colour (textOn));
            b.setColour (juce::TextButton::textColourOffId, juce::Colour (textOff));
            b.setLookAndFeel (lf);
            b.setButtonText (c.caption);
            b.setToggleState (c.toggled, juce::dontSendNotification);
            b.setConnectedEdges (c.connectedEdges);
            applyStyle (c, b);
            // The flags passed to the draw calls do not change the button itself, so a look that
            // asks the button for its state needs this too.
            if (c.down)
                b.setState (juce::Button::buttonDown);
            // The colour is looked up after applyStyle so that a case's override reaches the look.
            // It is the off colour even for a toggled button; a look that wants the on colour has
            // to fetch it from the button.
            lf->drawButtonBackground (g, b, b.findColour (juce::TextButton::buttonColourId), c.highlighted, c.down);
            lf->drawButtonText (g, b, c.highlighted, c.down);
            // The look belongs to the caller's holder and may be deleted once render returns, so
            // the component lets go of it first. The other kinds that install a look do the same.
            b.setLookAndFeel (nullptr);
            break;
        }
        case Kind::rotary:
        case Kind::linear:
        {
            juce::Slider s;
            s.setSliderStyle (c.kind == Kind::rotary ? juce::Slider::RotaryHorizontalVerticalDrag : c.sliderStyle);
            s.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
            // The range must precede the value, because setValue clamps to the current range. With
            // JUCE's default of 0 to 10, a value of 20 meant for 0..100 would be stored as 10.
            s.setRange (c.low, c.high);
            s.setValue (c.sliderValue, juce::dontSendNotification);
            s.setName (c.caption);
            if (c.valueText.isNotEmpty())
                s.textFromValueFunction = [t = c.valueText] (double) { return t; };
            s.setSize (c.w, c.h);
            s.setLookAndFeel (lf);
            applyStyle (c, s);
            s.paintEntireComponent (g, false);
            s.setLookAndFeel (nullptr);
            break;
        }
        case Kind::combo:
        {
            juce::ComboBox box;
            box.setLookAndFeel (lf);
            // JUCE does not accept an empty item text, so a case without a caption gets a single
            // space, which draws nothing visible.
            box.addItem (c.caption.isEmpty() ? juce::String (" ") : c.caption, 1);
            box.setSelectedId (1, juce::dontSendNotification);
            box.setSize (c.w, c.h);
            applyStyle (c, box);
            // setSize already laid out the box, but before the case's properties were applied.
            // Running the layout again lets a look that reads those properties place the text
            // label accordingly.
            box.resized();
            box.paintEntireComponent (g, false);
            box.setLookAndFeel (nullptr);
            break;
        }
        case Kind::label:
        {
            juce::Label label ({}, c.caption);
            label.setLookAndFeel (lf);
            label.setSize (c.w, c.h);
            applyStyle (c, label);
            label.paintEntireComponent (g, false);
            label.setLookAndFeel (nullptr);
            break;
        }
        case Kind::scrollbar:
        {
            // Horizontal, which must agree with the false passed as the vertical flag to
            // drawScrollbar below.
            juce::ScrollBar bar (false);
            bar.setSize (c.w, c.h);
            applyStyle (c, bar);
            lf->drawScrollbar (g, bar, 0, 0, c.w, c.h, false, c.thumbStart, c.thumbSize, c.highlighted, c.down);
            break;
        }
        case Kind::fileRow:
        {
            // The thread is never started and the list never scans a folder; both exist only
            // because the tree needs a list and the list needs a thread. Declaration order
            // matters: destruction runs in reverse, so each object outlives the one that refers to
            // it.
            juce::TimeSliceThread thread ("gallery list");
            juce::DirectoryContentsList list (nullptr, thread);
            juce::FileTreeComponent tree (list);
            applyStyle (c, tree);
            lf->drawFileBrowserRow (g, c.w, c.h, {}, c.caption, nullptr, {}, {}, c.isDirectory, c.toggled, 0, tree);
            break;
        }
        case Kind::toolbarLabel:
        {
            DemoToolbarItem item (c.caption);
            item.setSize (c.w, c.h);
            applyStyle (c, item);
            if (c.down)
                item.setState (juce::Button::buttonDown);
            lf->paintToolbarButtonLabel (g, 0, 0, c.w, c.h, c.caption, item);
            break;
        }
        case Kind::widget:
        {
            auto widget = makeGalleryWidget (c.lookClass, c.caption, c.sliderValue);
            // An unknown widget name leaves the image fully transparent, so the case's own pixel
            // expectations are what reveal it.
            if (widget == nullptr)
                break;
            widget->setSize (c.w, c.h);
            applyStyle (c, *widget);
            widget->paintEntireComponent (g, false);
            break;
        }
    }
    return image;
}

// Compares each channel with a tolerance of 3 to absorb rounding in blending and antialiasing.
// Against 0xff212223, 0xff242526 passes with differences of 3, while 0xff252223 fails because red
// is off by 4.
bool closeEnough (juce::Colour a, juce::Colour b)
{
    const int tolerance = 3;
    // With zero alpha the colour channels are invisible, so two fully transparent pixels match
    // whatever their RGB holds.
    if (a.getAlpha() == 0 && b.getAlpha() == 0)
        return true;
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

juce::String hex (juce::Colour c)
{
    // Padding restores leading zeros that toHexString drops, so a transparent pixel prints as
    // 0x00000000 instead of 0x0.
    return "0x" + juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8);
}

// Exact comparison without the tolerance of closeEnough: two renders of the same drawing should
// agree bit for bit, and one differing pixel is enough to satisfy differsFrom.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Gathers every fault instead of stopping at the first, joined by semicolons; an empty string
// means the case passed. The done map must not yet contain this case, so that sameAs and
// differsFrom can reach earlier ones only.
juce::String checkCase (const Case& c, const juce::Image& image, const std::map<std::string, juce::Image>& done)
{
    juce::StringArray faults;
    for (const auto& p : c.pixels)
    {
        const auto got = image.getPixelAt (p.x, p.y);
        if (! closeEnough (got, juce::Colour (p.argb)))
            faults.add ("pixel (" + juce::String (p.x) + ", " + juce::String (p.y) + ") is " + hex (got) + ", expected "
                        + hex (juce::Colour (p.argb)));
    }
    for (const auto& r : c.rects)
    {
        int wrong = 0;
        juce::Point<int> first;
        // The counter is incremented only for a mismatch, because && stops before it otherwise.
        // The first mismatch sees 0 and records its position; later ones just add to the count.
        for (int y = r.area.getY(); y < r.area.getBottom(); ++y)
            for (int x = r.area.getX(); x < r.area.getRight(); ++x)
                if (! closeEnough (image.getPixelAt (x, y), juce::Colour (r.argb)) && wrong++ == 0)
                    first = { x, y };
        if (wrong > 0)
            faults.add (juce::String (wrong) + " pixels of " + r.area.toString() + " differ from " + hex (juce::Colour (r.argb))
                        + ", first at " + first.toString() + ": " + hex (image.getPixelAt (first.x, first.y)));
    }
    // Both relations share one loop: the flag says whether the images should be equal, and a fault
    // arises when the outcome of sameImage differs from it.
    for (const auto& [other, same] : { std::pair (c.sameAsCase, true), std::pair (c.differsFromCase, false) })
    {
        if (other.empty())
            continue;
        const auto it = done.find (other);
        if (it == done.end())
            faults.add ("no earlier case named " + juce::String (other));
        else if (sameImage (image, it->second) != same)
            faults.add (juce::String (same ? "differs from " : "is the same as ") + juce::String (other));
    }
    return faults.joinIntoString ("; ");
}

//==============================================================================================
juce::Image contactSheet (const std::vector<std::pair<juce::String, juce::Image>>& rendered)
{
    // Each image is shown at twice its size within a cell of 230 pixels. Six columns plus a margin
    // of 10 give a sheet width of 1390.
    const int cellW = 230, columns = 6, scale = 2, captionH = 24;
    std::vector<int> rowHeights;
    // A first pass finds row heights, since the sheet's size must be known before drawing. If the
    // tallest image in a row is 20 pixels high, the row takes 40 + 24 + 10 = 74 pixels.
    for (size_t i = 0; i < rendered.size(); i += columns)
    {
        int tallest = 0;
        for (size_t j = i; j < juce::jmin (rendered.size(), i + columns); ++j)
            tallest = juce::jmax (tallest, juce::jmin (rendered[j].second.getHeight() * scale, 260));
        rowHeights.push_back (tallest + captionH + 10);
    }
    int sheetH = 10;
    for (auto rh : rowHeights)
        sheetH += rh;
    juce::Image sheet (juce::Image::RGB, cellW * columns + 10, sheetH, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff3c3e40));
    int y = 10;
    for (size_t i = 0; i < rendered.size(); ++i)
    {
        const auto col = (int) (i % columns);
        const auto& [label, image] = rendered[i];
        const int x = 10 + col * cellW;
        auto fit = juce::Rectangle<int> (image.getWidth() * scale, image.getHeight() * scale);
        // Width and height are capped separately, at 220 and 260, so a large image is squeezed on
        // the axis that overflows: 200 x 20 doubles to 400 x 40 and is shown as 220 x 40.
        if (fit.getWidth() > cellW - 10 || fit.getHeight() > 260)
            fit = fit.withSize (juce::jmin (fit.getWidth(), cellW - 10), juce::jmin (fit.getHeight(), 260));
        g.setColour (juce::Colour (0xff121212));
        // A dark backing behind each image makes transparent areas stand apart from the grey
        // sheet.
        g.fillRect (x, y, fit.getWidth(), fit.getHeight());
        // Low quality resampling avoids smoothing, so enlarged pixels stay crisp enough to read.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (image, x, y, fit.getWidth(), fit.getHeight(), 0, 0, image.getWidth(), image.getHeight());
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (11.0f));
        g.drawFittedText (label, x, y + fit.getHeight() + 2, cellW - 10, captionH, juce::Justification::topLeft, 2, 0.7f);
        // Moves down after the last column. The second condition also closes a final row that is
        // only partly filled.
        if (col == columns - 1 || i + 1 == rendered.size())
            y += rowHeights[i / columns];
    }
    return sheet;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so an old image from a previous run has to go
    // first, or the new data would land behind it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

/** The kit's look as the process's default for the run, as the editor installs it: fonts
        resolve through the default look, so without it every caption would be drawn in a
        fallback typeface. Released before the shared looks are counted at the end. */
struct DefaultKitLook
{
    DefaultKitLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look.get()); }
    // The destructor body runs before the member is released, so JUCE's default pointer is cleared
    // while the look still exists.
    ~DefaultKitLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    juce::SharedResourcePointer<ZvCLAF_Base> look;
};

int run (const juce::File& folder)
{
    // Declared first so that it is destroyed last among the locals, after all cases are drawn, yet
    // before main counts the live looks.
    const DefaultKitLook defaultLook;
    folder.createDirectory();
    int failures = 0, index = 0;
    std::map<std::string, juce::Image> done;
    std::vector<std::pair<juce::String, juce::Image>> rendered;
    juce::StringArray lookClassesSeen;

    for (const auto& c : cases())
    {
        const auto caseName = c.name.empty() ? c.lookClass + " #" + std::to_string (index) : c.name;
        // Declared outside the inner block so the picture outlives the holder, which gives up its
        // reference at the end of that block before any checks run.
        juce::Image image;
        {
            std::unique_ptr<LookHolder> holder;
            if (c.kind != Kind::widget)
            {
                const auto it = looks().find (c.lookClass);
                if (it == looks().end())
                {
                    std::cout << "FAIL " << caseName << ": no look named " << c.lookClass << "\n";
                    ++failures;
                    continue;
                }
                holder = it->second();
            }
            image = render (c, holder != nullptr ? &holder->get() : nullptr);
        }
        lookClassesSeen.addIfNotAlreadyThere (c.lookClass);
        const auto faults = checkCase (c, image, done);
        std::cout << (faults.isEmpty() ? "ok   " : "FAIL ") << caseName << (faults.isEmpty() ? "" : ": " + faults) << "\n";
        // A case counts as one failure however many faults it lists.
        failures += faults.isEmpty() ? 0 : 1;
        // The index prefix keeps files in table order and apart when several cases share a look,
        // as in 007_ZvCLAF_AddButton.png.
        writePng (image, folder.getChildFile (juce::String (index).paddedLeft ('0', 3) + "_" + juce::String (c.lookClass) + ".png"));
        // Stored only after checking, and also when the case failed, so later comparisons can
        // still refer to it. Reusing a name replaces the earlier image.
        done[caseName] = image;
        rendered.emplace_back (juce::String (caseName), image);
        ++index;
    }

    // Coverage check: every entry in looks() must have been drawn by at least one case, so
    // registering a look without adding a row fails the run.
    for (const auto& [name, factory] : looks())
        if (! lookClassesSeen.contains (juce::String (name)))
        {
            std::cout << "FAIL " << name << " has no case\n";
            ++failures;
        }

    if (! writePng (contactSheet (rendered), folder.getChildFile ("sheet.png")))
    {
        std::cout << "FAIL could not write the contact sheet\n";
        ++failures;
    }
    std::cout << index << " cases, " << failures << " failed; sheet: " << folder.getChildFile ("sheet.png").getFullPathName() << "\n";
    return failures;
}
}

namespace kit_gallery
{
/** On a bare X server (no window manager), creates the atoms JUCE's windowing expects before
        the alert-window case lays itself out against the screen. Atoms outlive the connection. */
void prepareDisplay()
{
    // Without a display, or when the server cannot be reached, there is nothing to prepare and the
    // run simply goes on.
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_HIDDEN",
                        "_NET_WM_STATE_SKIP_TASKBAR", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_ACTIVE_WINDOW",
                        "_NET_CLIENT_LIST_STACKING", "_XEMBED", "_XEMBED_INFO" })
        XInternAtom (display, name, False);
    XSync (display, False);
    XCloseDisplay (display);
}
}

// Returns 2 for a missing argument, 1 for any failed check and 0 otherwise.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: zelmo2_kit_gallery <output folder>\n";
        return 2;
    }
    int failures = 0;
    {
        // Has to come before JUCE is initialised, so the atoms are already there when its
        // windowing code starts.
        kit_gallery::prepareDisplay();
        juce::ScopedJuceInitialiser_GUI juce;
        // getChildFile accepts an absolute path as well as one relative to the working directory.
        failures = kit_gallery::run (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        // By now run has returned and its holders and default look are gone, so a count above zero
        // means something still holds a reference. This happens inside the block, while JUCE is
        // still initialised.
        if (ZvCLAF_Base::liveLooks() != 0)
        {
            std::cout << "FAIL " << ZvCLAF_Base::liveLooks() << " shared looks still alive at the end\n";
            ++failures;
        }
    }
    // The count is reduced to 0 or 1 because an exit status keeps only its low 8 bits: 256
    // failures returned directly would read as success.
    return failures == 0 ? 0 : 1;
}
