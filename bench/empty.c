/* What start-up costs: a dynamically linked C program that does nothing,
   which bench/run holds quolvert's run on a small ROM against. */
int main(void) { return 0; }
