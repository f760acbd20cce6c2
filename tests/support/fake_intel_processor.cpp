// TEMPORARY: replaced by the fake Intel processor.
