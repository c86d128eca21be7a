// The window of scripts/macos-check.sh, built there with clang on a Mac: a pad painted in one
// sRGB colour that reports the mouse events it receives, above a text view that reports its
// key-down events and every change of its text. Positions are global points, y downwards from
// the top of the main display, as the server's are. Reports are JSON lines in LOG.
//
//   check_window show LOG          the window, until it is ended
//   check_window key-state CODE    {"hid": bool, "session": bool}: whether the key is down
//   check_window input-source ID   selects an enabled input source; exit 3 when none has ID
//   check_window pasteboard        the general pasteboard's text
#import <AppKit/AppKit.h>
#import <Carbon/Carbon.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static FILE* report_file;

static void report(NSDictionary* object) {
  NSData* data = [NSJSONSerialization dataWithJSONObject:object options:0 error:nil];
  if (data == nil) return;
  fwrite(data.bytes, 1, data.length, report_file);
  fputc('\n', report_file);
  fflush(report_file);
}

// AppKit's screen coordinates count y upwards from the bottom of the main display.
static CGFloat main_display_height(void) { return NSMaxY([[[NSScreen screens] firstObject] frame]); }

static NSArray* global_rect(NSRect rect) {
  return @[ @(rect.origin.x), @(main_display_height() - NSMaxY(rect)), @(rect.size.width), @(rect.size.height) ];
}

static NSArray* view_rect(NSView* view) {
  return global_rect([view.window convertRectToScreen:[view convertRect:view.bounds toView:nil]]);
}

@interface Pad : NSView
@end

@implementation Pad
- (BOOL)acceptsFirstMouse:(NSEvent*)event {
  (void)event;
  return YES;
}
- (void)drawRect:(NSRect)dirty {
  (void)dirty;
  [[NSColor colorWithSRGBRed:1 green:0 blue:1 alpha:1] setFill];
  NSRectFill(self.bounds);
}
- (void)reportMouse:(NSEvent*)event kind:(NSString*)kind {
  const NSPoint screen = [self.window convertPointToScreen:event.locationInWindow];
  report(@{@"event" : @"mouse", @"kind" : kind, @"x" : @(screen.x), @"y" : @(main_display_height() - screen.y)});
}
- (void)mouseDown:(NSEvent*)event {
  [self reportMouse:event kind:@"down"];
}
- (void)mouseDragged:(NSEvent*)event {
  [self reportMouse:event kind:@"dragged"];
}
- (void)mouseUp:(NSEvent*)event {
  [self reportMouse:event kind:@"up"];
}
@end

@interface ReportingTextView : NSTextView
@end

@implementation ReportingTextView
- (void)keyDown:(NSEvent*)event {
  report(@{
    @"event" : @"key",
    @"code" : @(event.keyCode),
    @"chars" : event.characters != nil ? event.characters : @"",
    @"flags" : @(event.modifierFlags)
  });
  [super keyDown:event];
}
@end

@interface Controller : NSObject <NSApplicationDelegate, NSTextViewDelegate>
@property(strong) NSWindow* window;
@property(strong) Pad* pad;
@property(strong) NSScrollView* scroll;
@end

@implementation Controller
- (void)applicationDidFinishLaunching:(NSNotification*)note {
  (void)note;
  // 480 x 320 points of content, its top-left 100 x 120 points from the main display's.
  const NSRect content = NSMakeRect(100, main_display_height() - 120 - 320, 480, 320);
  self.window = [[NSWindow alloc] initWithContentRect:content
                                            styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable
                                              backing:NSBackingStoreBuffered
                                                defer:NO];
  self.window.title = @"zelvan macOS check";
  NSView* root = self.window.contentView;
  self.pad = [[Pad alloc] initWithFrame:NSMakeRect(0, 160, 480, 160)];
  [root addSubview:self.pad];
  self.scroll = [[NSScrollView alloc] initWithFrame:NSMakeRect(0, 0, 480, 160)];
  ReportingTextView* text = [[ReportingTextView alloc] initWithFrame:NSMakeRect(0, 0, 480, 160)];
  text.delegate = self;
  text.richText = NO;
  text.automaticQuoteSubstitutionEnabled = NO;
  text.automaticTextReplacementEnabled = NO;
  text.automaticSpellingCorrectionEnabled = NO;
  self.scroll.documentView = text;
  [root addSubview:self.scroll];
  [self.window makeKeyAndOrderFront:nil];
  [self.window makeFirstResponder:text];
  [NSApp activate];
  report(@{
    @"event" : @"ready",
    @"pid" : @(getpid()),
    @"frame" : global_rect(self.window.frame),
    @"pad" : view_rect(self.pad),
    @"text_area" : view_rect(self.scroll)
  });
}
- (void)applicationDidBecomeActive:(NSNotification*)note {
  (void)note;
  report(@{@"event" : @"active"});
}
- (void)textDidChange:(NSNotification*)note {
  NSTextView* text = note.object;
  report(@{@"event" : @"text", @"text" : [text.string copy]});
}
@end

// Cmd+A, Cmd+C and the rest reach a text view through the menu's key equivalents.
static void add_menus(void) {
  NSMenu* bar = [[NSMenu alloc] init];
  NSMenuItem* app_item = [bar addItemWithTitle:@"" action:nil keyEquivalent:@""];
  NSMenu* app_menu = [[NSMenu alloc] init];
  [app_menu addItemWithTitle:@"Quit" action:@selector(terminate:) keyEquivalent:@"q"];
  app_item.submenu = app_menu;
  NSMenuItem* edit_item = [bar addItemWithTitle:@"" action:nil keyEquivalent:@""];
  NSMenu* edit = [[NSMenu alloc] initWithTitle:@"Edit"];
  [edit addItemWithTitle:@"Cut" action:@selector(cut:) keyEquivalent:@"x"];
  [edit addItemWithTitle:@"Copy" action:@selector(copy:) keyEquivalent:@"c"];
  [edit addItemWithTitle:@"Paste" action:@selector(paste:) keyEquivalent:@"v"];
  [edit addItemWithTitle:@"Select All" action:@selector(selectAll:) keyEquivalent:@"a"];
  edit_item.submenu = edit;
  NSApp.mainMenu = bar;
}

static int show(const char* log_path) {
  report_file = fopen(log_path, "a");
  if (report_file == NULL) return 1;
  [NSApplication sharedApplication];
  NSApp.activationPolicy = NSApplicationActivationPolicyRegular;
  add_menus();
  Controller* controller = [[Controller alloc] init];
  NSApp.delegate = controller;
  [NSApp run];
  return 0;
}

static int key_state(const char* code) {
  const CGKeyCode key = (CGKeyCode)strtoul(code, NULL, 10);
  printf("{\"hid\": %s, \"session\": %s}\n",
         CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, key) ? "true" : "false",
         CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, key) ? "true" : "false");
  return 0;
}

static int input_source(const char* source_id) {
  NSDictionary* filter = @{(__bridge NSString*)kTISPropertyInputSourceID : @(source_id)};
  CFArrayRef sources = TISCreateInputSourceList((__bridge CFDictionaryRef)filter, false);
  if (sources == NULL) return 3;
  int status = 3;
  if (CFArrayGetCount(sources) > 0) {
    TISInputSourceRef source = (TISInputSourceRef)CFArrayGetValueAtIndex(sources, 0);
    status = TISSelectInputSource(source) == noErr ? 0 : 1;
  }
  CFRelease(sources);
  return status;
}

static int pasteboard(void) {
  NSString* text = [[NSPasteboard generalPasteboard] stringForType:NSPasteboardTypeString];
  fputs(text != nil ? text.UTF8String : "", stdout);
  return 0;
}

int main(int argc, const char* argv[]) {
  @autoreleasepool {
    if (argc == 3 && strcmp(argv[1], "show") == 0) return show(argv[2]);
    if (argc == 3 && strcmp(argv[1], "key-state") == 0) return key_state(argv[2]);
    if (argc == 3 && strcmp(argv[1], "input-source") == 0) return input_source(argv[2]);
    if (argc == 2 && strcmp(argv[1], "pasteboard") == 0) return pasteboard();
    fprintf(stderr, "usage: check_window show LOG | key-state CODE | input-source ID | pasteboard\n");
    return 2;
  }
}
