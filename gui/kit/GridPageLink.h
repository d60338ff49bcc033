#pragma once

// What a panel may ask of the grid-mode page it sits in: the page's operations that its parts and
// the shared strips (pattern strip, mixer strip, slice slots, modulation rings) reach by looking
// for it among their parents. The grid page (gui/dormant/GridMainPanel.h) implements it; the
// lower folders cannot name that class, so they look for this interface instead
// (juce::Component::findParentComponentOfClass<GridPageLink>). The editor of this edition builds
// no grid page: every lookup from the live editor finds none, and the caller does nothing.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class GridPageLink
{
public:
    virtual ~GridPageLink() = default;

    /** The grid pattern the page shows: bank x 8 + slot of its pattern strip, 0..31. */
    virtual int getCurrentGridPattern() const = 0;

    /** After the grid pattern changed: the grid, the track column, the track pages and an open
        step editor follow it. */
    virtual void refreshPattern() = 0;
    /** Makes grid track 0..15 the focused one everywhere on the page. */
    virtual void setFocusedTrack (int track) = 0;
    /** The focus of the track column alone (its name buttons and the stored focused track). */
    virtual void setColumnFocusedTrack (int track) = 0;
    /** Shows (or hides) the modulation pages of a track, on modulation page 0..4. */
    virtual void showTrackPage (bool show, int track, int page) = 0;
    /** A track's new name, for every part of the page that shows it. */
    virtual void setTrackName (const juce::String& name, int track) = 0;
    /** The section every other track's page shows follows this track's. */
    virtual void syncTrackPageSections (int track, int section) = 0;
    /** A track's page refreshes its control states. */
    virtual void refreshTrackPage (int track) = 0;
    /** Runs a track action of the track column's popup (0 "Randomize", 1 "Reset", 2 "<", 3 ">")
        on the grid's row of `track`, over steps 0..lastStep. */
    virtual void applyTrackAction (int action, int lastStep, int track) = 0;
    /** Floats the step editor of `track` below `anchor` (in the page's coordinates), and takes it
        away again (it stays owned by the page). */
    virtual void openStepEditor (int track, juce::Rectangle<int> anchor) = 0;
    virtual void closeStepEditor() = 0;

    /** The page itself, to convert coordinates into it. */
    virtual juce::Component& getPageComponent() = 0;
};
