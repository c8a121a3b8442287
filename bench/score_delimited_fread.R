# What data.table's fread finds in each file named on the command line, told
# nothing: one line a file, tab-separated: the file, the separator, the names
# joined by \x1f (empty without a header), the numeric columns from 0 joined
# by blanks, the rows, and each numeric column's sum over the rows as
# "column:sum" joined by blanks; or the file and ERROR.
suppressMessages(library(data.table))
for (f in commandArgs(TRUE)) {
  line <- tryCatch({
    said <- capture.output(x <- suppressWarnings(fread(f, verbose = TRUE)))
    sep <- sub(".*sep='([^']*)'.*", "\\1", grep("sep='", said, value = TRUE)[1])
    if (is.na(sep)) sep <- ""
    header <- grep("'header' determined to be (true|false)", said, value = TRUE)
    has <- if (length(header)) grepl("determined to be true", header[1]) else !all(grepl("^V[0-9]+$", names(x)))
    numeric <- which(sapply(x, function(col) is.numeric(col) || inherits(col, "integer64"))) - 1
    sums <- sapply(numeric, function(c) sprintf("%d:%.17g", c, sum(as.numeric(x[[c + 1]]), na.rm = TRUE)))
    paste(f, if (ncol(x) == 1) "none" else sep, if (has) paste(names(x), collapse = "\x1f") else "",
          paste(numeric, collapse = " "), nrow(x), paste(sums, collapse = " "), sep = "\t")
  }, error = function(e) paste(f, "ERROR", sep = "\t"))
  cat(gsub("\n", " ", line), "\n", sep = "")
}
