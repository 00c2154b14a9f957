/*
 * Checks how an image element finds its picture, draws, measures, hit-tests, marks dirty areas and
 * reports its changes to the network lists. An animation id is looked up in the image info tables
 * and leads to a sprite pack, a script or a bare clock; the drawing tests then compare the element
 * with direct sprite pack or script calls. The two network tests share gQueued, which TakeRecord
 * fills, so they install the hooks, set the lists and clear gQueued before they count. Network
 * lists, current dirty list and view rectangle are global, and the tests that set them put them
 * back.
 */
#include "game/world/image_element.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/display/dirty_rect_list.h"
#include "game/world/projection.h"
#include "game/world/tests/image_element_fixture.h"

namespace {

// One request for a sync record: the list it was meant for and the value sent with it, kept in the
// order of the calls.
struct Queued {
    SyncRecordSet* set;
    std::uint8_t value;
};
std::vector<Queued> gQueued;
// Notes the request in gQueued and hands back a non-null pointer that is not a real record. That
// works because InsertRecord, the hook installed with it, returns 1 without reading its arguments.
SyncRecord* TakeRecord(SyncRecordSet* set, std::uint8_t value) {
    gQueued.push_back({set, value});
    return reinterpret_cast<SyncRecord*>(&gQueued);
}
int InsertRecord(SyncRecordSet*, SyncRecord*) {
    return 1;
}

// The fields are moved off their defaults first, so that the copy shows what it takes over (placed
// and flags) and what starts afresh (pack, tint and position).
TEST_F(ImageElementTest, NewAndCopy) {
    ImageElement* e = NewImageElement();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->TypeId(), kTypeImageElement);
    EXPECT_EQ(e->Category(), kCategoryImageElement);
    EXPECT_EQ(e->placed, 1);
    EXPECT_EQ(e->ImageTable(), 0);
    e->SetPlaced(0);
    e->SetHidden(1, 0);
    e->SetTint(5);
    e->x = 3;
    EXPECT_EQ(e->SetAnimation(kAnimPlain, 0, kAnimForward, 0), 1);
    ASSERT_NE(e->spritePack, 0u);
    ImageElement copy(*e);
    EXPECT_EQ(copy.placed, 0);
    EXPECT_EQ(copy.flags, e->flags);
    EXPECT_EQ(copy.spritePack, 0u);
    EXPECT_EQ(copy.tint, 0u);
    EXPECT_EQ(copy.x, 0);
    EXPECT_EQ(copy.imageKind, kImageKindSprite);
    // The copy is still alive here but holds no reference to the pack, so deleting the one element
    // is enough to drop it from memory. The caller's pointer is set to null as well.
    DeleteImageElementRef(e);
    EXPECT_EQ(e, nullptr);
    EXPECT_FALSE(InMemory("XPK", kTestPack)) << "the element gave its pack back";
}

TEST_F(ImageElementTest, PicturesComeFromTheImageInfoTables) {
    SequencedElement e;
    EXPECT_EQ(e.SetAnimation(kAnimPlain, 0, kAnimForward, 0), 1);
    EXPECT_EQ(e.imageKind, kImageKindSprite);
    EXPECT_NE(e.spritePack, 0u);
    ASSERT_NE(e.sequence, nullptr);
    EXPECT_EQ(e.sequence->move, 0x000102u) << "the record's move goes to the sequence";
    EXPECT_EQ(e.frameStep, 1);

    // An animation no table holds runs on the clock without a picture.
    EXPECT_EQ(e.SetAnimation(kAnimUnlisted, 0, kAnimForward, 0), 1);
    EXPECT_EQ(e.imageKind, kImageKindClock);
    EXPECT_EQ(e.spritePack, 0u);
    EXPECT_EQ(e.frameStep, 1);
    e.Update(0);
    EXPECT_EQ(e.clock, 0) << "no sequence: the clock does not move";

    // A pack that cannot be loaded: no picture, and the clock stands until the next good start.
    EXPECT_EQ(e.SetAnimation(kAnimMissingPack, 0, kAnimForward, 0), 0);
    EXPECT_EQ(e.animationId, kAnimMissingPack);
    EXPECT_EQ(e.spritePack, 0u);
    EXPECT_EQ(e.frameStep, 0);
    // Starts non-empty, so that the comparison shows the rectangle being cleared and not just left
    // alone.
    Rect16 r{1, 1, 2, 2};
    ImageElementGetRect(e, r);
    EXPECT_EQ(r, Rect16{});
    const Point16 p{0, 0};
    EXPECT_EQ(e.HitTest(&p), 0);
}

// A result of 1 has two causes: the hidden flag flips, or a translucent element goes back to 0. In
// the first case 100 hides, 40 shows, 0 makes the element opaque, and the second 0 changes nothing
// and answers 0.
TEST_F(ImageElementTest, TranslucencyHidesAndShows) {
    struct Step {
        // An int, so that the trace prints a number and not a character. The value is cast to 8
        // bits for the call, which 150 still fits.
        int percent;
        std::uint16_t result;
        bool hidden;
        bool byTranslucency;
        std::uint8_t stored;
    };
    struct Case {
        const char* what;
        // Hidden through SetHidden before the first step. kImageHiddenByTranslucency then stays
        // clear, which is why lowering the value to 50 does not bring the element back.
        bool hiddenBefore;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"visible element",
         false,
         {{100, 1, true, true, 100}, {40, 1, false, false, 40}, {0, 1, false, false, 0}, {0, 0, false, false, 0}}},
        {"100 twice", false, {{100, 1, true, true, 100}, {100, 0, true, true, 100}}},
        {"hidden before stays hidden", true, {{100, 0, true, false, 100}, {50, 0, true, false, 50}}},
        {"above 100 is 100", false, {{150, 1, true, true, 100}, {99, 1, false, false, 99}}},
        {"opaque to translucent", false, {{30, 0, false, false, 30}, {60, 0, false, false, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageElement e;
        if (c.hiddenBefore) {
            e.SetHidden(1, 0);
        }
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.percent);
            EXPECT_EQ(e.SetTranslucency(static_cast<std::uint8_t>(s.percent)), s.result);
            EXPECT_EQ((e.flags & kImageHidden) != 0, s.hidden);
            EXPECT_EQ((e.flags & kImageHiddenByTranslucency) != 0, s.byTranslucency);
            EXPECT_EQ(e.translucency, s.stored);
        }
    }
}

// The expected levels fit (100 - translucency) * 32 / 100, rounded down: 25 gives 24, 50 gives 16
// and 99 gives 0. At translucency 0 the flag is absent and the level is 0, not 32.
TEST_F(ImageElementTest, DrawParamsBlendLevelAndTint) {
    struct Case {
        std::uint8_t translucency;
        std::uint32_t tint;
        SpriteDrawFlags flags;
        std::uint16_t level;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 0, kSpriteTranslucent, 31},
        {50, 0, kSpriteTranslucent, 16},
        {99, 0, kSpriteTranslucent, 0},
        {100, 0, kSpriteTranslucent, 0},
        {0, 0x1F0A0B0C, kSpriteTint, 0},
        {25, 7, kSpriteTranslucent | kSpriteTint, 24},
    };
    const std::uint16_t table[1] = {};
    for (const Case& c : cases) {
        ImageElement e;
        e.translucency = c.translucency;
        e.tint = c.tint;
        SpriteDrawOptions o;
        // Set to a real table beforehand, so that the null checked below proves GetDrawParams
        // cleared it.
        o.colours = table;
        EXPECT_EQ(e.GetDrawParams(&o), c.flags) << int(c.translucency);
        EXPECT_EQ(o.level, c.level) << int(c.translucency);
        EXPECT_EQ(o.tint, c.tint);
        EXPECT_EQ(o.colours, nullptr);
    }
}

// A 24 by 6 drawing target in memory. The pixels start as 0x1234, so two drawings can be compared
// whole and a target nothing was drawn on equals a fresh one.
class DrawnPixels {
public:
    DrawnPixels() : pixels_(kWidth * kHeight, 0x1234) {
        // target_ points straight into pixels_, so the vector must keep its storage while the
        // target is in use. The pitch counts bytes: 24 pixels of 2 bytes give 48.
        target_.pixels = reinterpret_cast<std::uint8_t*>(pixels_.data());
        target_.pitch = kWidth * 2;
        target_.depth = 15;
        target_.bounds = target_.visible = {0, 0, kWidth, kHeight};
    }
    const SpriteDrawTarget& Target() const { return target_; }
    const std::vector<std::uint16_t>& Pixels() const { return pixels_; }

    static constexpr std::int16_t kWidth = 24;
    static constexpr std::int16_t kHeight = 6;

private:
    std::vector<std::uint16_t> pixels_;
    SpriteDrawTarget target_;
};

TEST_F(ImageElementTest, MirroredElementDrawsMeasuresAndHitTestsInItsCell) {
    ImageElement e;
    e.animationId = kAnimMirrored;
    ASSERT_EQ(e.RefreshImage(), 1);
    ASSERT_EQ(e.flags & kImageMirrored, kImageMirrored);
    e.x = 10;
    e.y = 2;
    const Rect16 clip{0, 0, DrawnPixels::kWidth, DrawnPixels::kHeight};

    DrawnPixels byElement;
    // Draw takes a clip but no target, so the target has to be opened before it and closed after
    // it. The direct calls below name theirs.
    SpritePackBeginDrawOn(byElement.Target());
    e.Draw(&clip);
    SpritePackEndDraw();
    DrawnPixels mirrored;
    SpritePackDrawOn(mirrored.Target(), nullptr, e.spritePack, 0, 10, 2, kSpriteMirrorInCell, nullptr);
    DrawnPixels plain;
    SpritePackDrawOn(plain.Target(), nullptr, e.spritePack, 0, 10, 2, 0, nullptr);
    EXPECT_EQ(byElement.Pixels(), mirrored.Pixels());
    // Without this the test would pass for a symmetric frame, or for an element that ignores its
    // mirror flag.
    EXPECT_NE(byElement.Pixels(), plain.Pixels());

    Rect16 measured;
    ImageElementGetRect(e, measured);
    Rect16 cell;
    SpritePackFrameRect(cell, e.spritePack, 0, 10, 2, kSpriteMirrorInCell);
    EXPECT_EQ(measured, cell);
    EXPECT_EQ(measured, (Rect16{8, 2, 16, 4}));

    int differing = 0;
    // The cell is {8, 2, 16, 4}; the loops cover it with a margin of 2 pixels on each side, so
    // misses are compared as well as hits.
    for (std::int16_t py = 0; py < 6; ++py) {
        for (std::int16_t px = 6; px < 18; ++px) {
            const Point16 p{px, py};
            const std::uint16_t hit = SpritePackHitTest(px, py, e.spritePack, 0, 10, 2, kSpriteMirrorInCell);
            EXPECT_EQ(e.HitTest(&p), hit) << px << "," << py;
            // Counts the points where the mirrored and the plain answer differ. If there were
            // none, the comparison above could not tell the two apart.
            differing += hit != SpritePackHitTest(px, py, e.spritePack, 0, 10, 2, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 0);

    // A clip that misses the cell draws nothing.
    DrawnPixels missed;
    // Starts at x 16, where the cell ends. Right edges are exclusive, so the two touch without
    // sharing a pixel.
    const Rect16 away{16, 0, 24, 6};
    SpritePackBeginDrawOn(missed.Target());
    e.Draw(&away);
    SpritePackEndDraw();
    EXPECT_EQ(missed.Pixels(), DrawnPixels().Pixels());
}

// The plain picture is 8 by 2 and starts 2 left of the element's x. At 102 it spans 100 to 108: a
// placed element is cut at the view's right edge, 104, an unplaced one is marked whole. At 202 the
// placed one lies outside the view and marks nothing.
TEST_F(ImageElementTest, InvalidateClipsPlacedElementsToTheView) {
    DirtyRectList list = DirtyRectCreate(16, Rect16{0, 0, 640, 480});
    ASSERT_NE(list, 0u);
    DirtyRectSetCurrent(list);
    SetViewRect(Rect16{0, 0, 104, 480});
    struct Case {
        std::uint8_t placed;
        std::int16_t x;
        std::vector<Rect16> marked;
    };
    const Case cases[] = {
        {1, 102, {{100, 50, 104, 52}}},
        {0, 102, {{100, 50, 108, 52}}},
        {1, 202, {}},
        {0, 202, {{200, 50, 208, 52}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.placed) << " at " << c.x);
        // A fresh list keeps the marks of earlier cases out of this one. Invalidate takes no list,
        // so the new one has to be made current again.
        DirtyRectDestroy(&list);
        list = DirtyRectCreate(16, Rect16{0, 0, 640, 480});
        DirtyRectSetCurrent(list);
        ImageElement e;
        e.animationId = kAnimPlain;
        ASSERT_EQ(e.RefreshImage(), 1);
        e.SetPlaced(c.placed);
        e.x = c.x;
        e.y = 50;
        e.Invalidate();
        Rect16 rects[4];
        const std::uint16_t n = DirtyRectGetAddSet(rects, 4);
        EXPECT_EQ(std::vector<Rect16>(rects, rects + n), c.marked);
    }
    // Without a picture nothing is marked.
    ImageElement none;
    none.Invalidate();
    Rect16 rects[4];
    DirtyRectDestroy(&list);
    list = DirtyRectCreate(16, Rect16{0, 0, 640, 480});
    DirtyRectSetCurrent(list);
    none.Invalidate();
    EXPECT_EQ(DirtyRectGetAddSet(rects, 4), 0);
    // The list stops being current before it is destroyed. The view rectangle set above is global
    // too and must not reach later tests.
    DirtyRectSetCurrent(0);
    DirtyRectDestroy(&list);
    ProjectionReset();
}

TEST_F(ImageElementTest, GameKeepsAHiddenElementHiddenWhateverTheRecord) {
    ImageElement e;
    // Sets both hiding flags before the lookup. The flags expected below are the record's
    // kImageNeverHidden together with these two.
    e.SetTranslucency(100);
    e.animationId = kAnimNeverHidden;
    EXPECT_EQ(e.LookUpImage(), kTestPack);
    EXPECT_EQ(e.flags, kImageNeverHidden | kImageHidden | kImageHiddenByTranslucency);
    // The record's flags replace the element's own; being hidden is carried over.
    ImageElement shown;
    shown.flags = kImagePaused | kImageMirrored;
    shown.animationId = kAnimPlain;
    EXPECT_EQ(shown.LookUpImage(), kTestPack);
    EXPECT_EQ(shown.flags, 0);
    // Nothing found: the flags stay.
    shown.flags = kImageMirrored;
    shown.animationId = kAnimUnlisted;
    EXPECT_EQ(shown.LookUpImage(), 0u);
    EXPECT_EQ(shown.flags, kImageMirrored);
}

TEST_F(ImageElementTest, GameEventsSeventeenAndTwentyOne) {
    ImageElement e;
    e.imageFrame = 9;
    EXPECT_EQ(e.HandleEvent(kEventImageFrameEditor, 6), 0);
    EXPECT_EQ(e.imageFrame, 9) << "no effect in the game";
    std::set<int> frames;
    // A fixed seed makes the 200 draws the same in each run, so the set of frames cannot vary by
    // chance.
    SeedRandomWith(11);
    for (int i = 0; i < 200; ++i) {
        // The argument packs a range, start in the low 16 bits and end in the high ones. The end
        // is left out: 5 and 2 give frames 2, 3 and 4.
        EXPECT_EQ(e.HandleEvent(kEventImageFrameRandom, 5u << 16 | 2u), 0);
        frames.insert(e.imageFrame);
    }
    EXPECT_EQ(frames, (std::set<int>{2, 3, 4}));
    EXPECT_EQ(e.HandleEvent(kEventImageFrame, 0x1207), 0);
    EXPECT_EQ(e.imageFrame, 7) << "the low byte";
}

TEST_F(ImageElementTest, HiddenPausedAndNetState) {
    // Lends stateChanges a non-null address. The hooks above store or ignore it but do not read
    // through it.
    int sets[1] = {};
    NetEventLists lists;
    lists.stateChanges = reinterpret_cast<SyncRecordSet*>(sets);
    SetNetEventLists(&lists);
    SetSyncRecordHooks(TakeRecord, InsertRecord);
    gQueued.clear();
    ImageElement e;
    struct Step {
        std::uint16_t mode;
        std::uint16_t notify;
        std::uint16_t result;
        bool hidden;
    };
    // Mode 1 hides, 0 shows and 2 flips; 5 leaves the hidden element as it is and returns 0. Four
    // steps change something, but the third asks for no notice, so three records are queued.
    const Step steps[] = {{1, 1, 1, true}, {5, 1, 0, true}, {2, 0, 1, false}, {2, 1, 1, true}, {0, 1, 1, false}};
    for (const Step& s : steps) {
        EXPECT_EQ(e.SetHidden(s.mode, s.notify), s.result) << s.mode;
        EXPECT_EQ((e.flags & kImageHidden) != 0, s.hidden) << s.mode;
    }
    EXPECT_EQ(gQueued.size(), 3u) << "changes with notify";
    gQueued.clear();
    // Event 19 notifies; 14 always queues with 0; 13 queues 1 only when a redraw is due.
    e.HandleEvent(kEventHide, 1);
    e.HandleEvent(kEventTint, 3);
    // The element is hidden by now, so 40 calls for no redraw and queues 0. Going from 40 back to
    // 0 queues 1.
    e.HandleEvent(kEventTranslucency, 40);
    e.HandleEvent(kEventTranslucency, 0);
    ASSERT_EQ(gQueued.size(), 4u);
    EXPECT_EQ(gQueued[0].value, 1);
    EXPECT_EQ(gQueued[1].value, 0);
    EXPECT_EQ(gQueued[2].value, 0);
    EXPECT_EQ(gQueued[3].value, 1);
    EXPECT_EQ(e.tint, 3u);
    // Without a script the pause flag is never read as set: any non-zero argument counts as a change.
    gQueued.clear();
    e.HandleEvent(kEventPause, 1);
    e.HandleEvent(kEventPause, 1);
    // An argument of 0 matches the state as it is read, not paused, so nothing is queued and the
    // flag set before stays set.
    e.HandleEvent(kEventPause, 0);
    EXPECT_EQ(gQueued.size(), 2u);
    EXPECT_EQ(e.flags & kImagePaused, kImagePaused);
    // A new animation queues list 3 with 1 when the element had none, 0 after.
    gQueued.clear();
    SequencedElement s;
    // A queued animation starts at the next Update. The third Update below finds none waiting and
    // adds no record.
    s.QueueAnimation(kAnimPlain, 0);
    s.Update(0);
    s.QueueAnimation(kAnimMirrored, 0);
    s.Update(0);
    s.Update(0);
    ASSERT_EQ(gQueued.size(), 2u);
    EXPECT_EQ(gQueued[0].value, 1);
    EXPECT_EQ(gQueued[1].value, 0);
    // lists is a local, so the global pointer to it must be dropped before the test returns.
    SetNetEventLists(nullptr);
}

TEST_F(ImageElementTest, ScriptsDrawMeasureAndHitTestFromTheirBounds) {
    for (std::uint32_t animation : {kAnimScript, kAnimScriptMirrored}) {
        for (std::uint8_t frame : {std::uint8_t(0), std::uint8_t(3)}) {
            SCOPED_TRACE(testing::Message() << animation << " frame " << int(frame));
            ImageElement e;
            e.animationId = animation;
            ASSERT_EQ(e.RefreshImage(), 1);
            ASSERT_NE(e.animScript, 0u);
            EXPECT_EQ(e.spritePack, 0u);
            e.x = 10;
            e.y = 2;
            e.imageFrame = frame;
            const bool mirrored = animation == kAnimScriptMirrored;
            // With x 10 and a left bound of 3 the script's origin is 10 - 3 = 7, or 10 + 3 = 13
            // when mirrored. Only x depends on mirroring; y 2 becomes 3 in both.
            const std::int16_t ox = mirrored ? 13 : 7; // x -/+ bounds left
            const std::int16_t oy = 3;
            const SpriteDrawFlags f = mirrored ? kSpriteMirrorInCell : 0;
            // A frame is worth 2 units of script time, so frame 3 stands for time 6.
            const std::uint32_t t = 2u * frame;

            Rect16 measured;
            ImageElementGetRect(e, measured);
            Rect16 expected;
            std::uint32_t index = 0;
            AnimScriptMeasure(e.animScript, 1, 0, 0, t, index, ox, oy, f, expected);
            EXPECT_EQ(measured, expected);
            if (!mirrored) {
                // Frame 0 shows the first event at offset (1, 0), frame 3 the second at (5, 1).
                EXPECT_EQ(measured, frame == 0 ? (Rect16{6, 3, 14, 5}) : (Rect16{10, 4, 18, 6}));
            }

            const Rect16 clip{0, 0, DrawnPixels::kWidth, DrawnPixels::kHeight};
            DrawnPixels byElement;
            SpritePackBeginDrawOn(byElement.Target());
            e.Draw(&clip);
            SpritePackEndDraw();
            DrawnPixels direct;
            SpritePackBeginDrawOn(direct.Target());
            AnimScriptDraw(e.animScript, 1, 0, 0, t, index, ox, oy, clip, f, nullptr);
            SpritePackEndDraw();
            EXPECT_EQ(byElement.Pixels(), direct.Pixels());
            EXPECT_NE(byElement.Pixels(), DrawnPixels().Pixels());

            for (std::int16_t py = 0; py < 7; ++py) {
                for (std::int16_t px = 0; px < 20; ++px) {
                    const Point16 p{px, py};
                    EXPECT_EQ(e.HitTest(&p), AnimScriptHitTest(e.animScript, 1, 0, 0, t, index, px, py, ox, oy, f))
                        << px << "," << py;
                }
            }
        }
    }
    EXPECT_FALSE(InMemory("XMV", kTestScript)) << "every element closed its script";
}

TEST_F(ImageElementTest, ScriptFramesStepPauseAndQueue) {
    int sets[1] = {};
    NetEventLists lists;
    lists.stateChanges = reinterpret_cast<SyncRecordSet*>(sets);
    SetNetEventLists(&lists);
    SetSyncRecordHooks(TakeRecord, InsertRecord);
    SequencedElement e;
    ASSERT_EQ(e.SetAnimation(kAnimScript, 0, kAnimForward, 0), 1);
    EXPECT_EQ(e.imageKind, kImageKindScript);
    EXPECT_EQ(e.GetAnimTime(), 0);
    // Drops whatever starting the animation queued, so that the count below covers the frame
    // changes alone.
    gQueued.clear();
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i) {
        e.Update(0);
        frames.push_back(e.imageFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1, 2})) << "frame 3's event shows frame 0 again";
    EXPECT_EQ(gQueued.size(), 5u) << "each frame change is sent";
    EXPECT_EQ(gQueued.back().value, 0);

    e.HandleEvent(kEventPause, 1);
    EXPECT_EQ(ImageElementIsPaused(e), 1);
    e.Update(0);
    e.Update(0);
    EXPECT_EQ(e.imageFrame, 2);
    EXPECT_EQ(e.clock, 7) << "the clock goes on";
    // An argument of 2 flips the pause. The next frame follows from the held frame 2 and wraps to
    // 0; the clock, which ran on meanwhile, does not decide it.
    e.HandleEvent(kEventPause, 2);
    EXPECT_EQ(ImageElementIsPaused(e), 0);
    e.Update(0);
    EXPECT_EQ(e.imageFrame, 0);
    SetNetEventLists(nullptr);

    // The element lives to the end of the test, so its script has to be released by hand before
    // memory is checked.
    ImageElementReleaseImage(e);
    EXPECT_EQ(e.animScript, 0u);
    EXPECT_EQ(e.frameStep, 0);
    EXPECT_FALSE(InMemory("XMV", kTestScript));
}

} // namespace
