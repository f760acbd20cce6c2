/* The baseline of the whole-run instruction count: an empty C program linked
   the same way as kova-check. */
int main(void) { return 0; }
