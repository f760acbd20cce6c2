// Linux backend: the stack walk, with libunwind's local unwinder, from the
// signal context of an exception or from the current context.
#define UNW_LOCAL_ONLY
#include <libunwind.h>
#include <setjmp.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/fault_codes.h"
#include "platform/stack.h"

namespace riroze::platform {

namespace {

thread_local sigjmp_buf* t_walk_exit = nullptr;

// Reads `size` bytes at `address` without faulting on an unmapped page.
bool read_memory(uint64_t address, void* out, std::size_t size) {
  iovec local = {out, size};
  iovec remote = {reinterpret_cast<void*>(address), size};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

FrameAddress flat(uint64_t offset) { return FrameAddress{offset, 0, ADDRESS_MODE_FLAT}; }

// The current frame of the cursor, without its return address and parameters.
StackFrame frame_at(unw_cursor_t* cursor) {
  unw_word_t ip = 0, sp = 0, bp = 0;
  unw_get_reg(cursor, UNW_REG_IP, &ip);
  unw_get_reg(cursor, UNW_REG_SP, &sp);
  unw_get_reg(cursor, UNW_X86_64_RBP, &bp);
  StackFrame frame;
  std::memset(&frame, 0, sizeof frame);
  frame.pc = flat(ip);
  frame.return_address = flat(0);
  frame.frame = flat(bp);
  frame.stack = flat(sp);
  return frame;
}

// The walk proper; kept apart so that its locals survive a fault's siglongjmp
// only in walk_stack's frame.
int walk(unw_context_t* context, bool from_signal, FrameVisitor visit, void* arg) {
  unw_cursor_t cursor;
  const int rc = from_signal ? unw_init_local2(&cursor, context, UNW_INIT_SIGNAL_FRAME)
                             : unw_init_local(&cursor, context);
  if (rc != 0) return WALK_NO_SYMBOL_HANDLER;
  StackFrame current = frame_at(&cursor);
  for (;;) {
    // Step once ahead: the caller's frame gives this frame's return address,
    // and its stack pointer the four words of this frame's parameter area.
    const int step = unw_step(&cursor);
    StackFrame next;
    std::memset(&next, 0, sizeof next);
    if (step > 0) {
      next = frame_at(&cursor);
      current.return_address = next.pc;
      uint64_t params[4];
      if (read_memory(next.stack.offset, params, sizeof params)) {
        std::memcpy(current.params, params, sizeof params);
      }
    }
    const int answer = visit(current, arg);
    if (answer != VISIT_CONTINUE) return answer;
    if (step < 0) return WALK_WALKER_FAILED;
    if (step == 0 || current.return_address.offset == 0) return WALK_COMPLETE;
    current = next;
  }
}

}  // namespace

namespace posix {
void leave_walk_on_fault() {
  sigjmp_buf* exit = t_walk_exit;
  if (exit == nullptr) return;
  t_walk_exit = nullptr;
  siglongjmp(*exit, 1);
}
}  // namespace posix

int walk_stack(const void* native_context, FrameVisitor visit, void* arg) {
  unw_context_t context;
  if (native_context != nullptr) {
    // On x86-64 Linux libunwind's context is the ucontext_t of the signal.
    std::memcpy(&context, native_context, sizeof(ucontext_t));
  } else {
    unw_getcontext(&context);
  }
  sigjmp_buf exit;
  if (sigsetjmp(exit, 1) != 0) return WALK_EXCEPTION;
  t_walk_exit = &exit;
  const int status = walk(&context, native_context != nullptr, visit, arg);
  t_walk_exit = nullptr;
  return status;
}

}  // namespace riroze::platform
